// The page view's cost against page size, 10 KB to 4 MB (the page view's download cap): reading
// the HTML, laying it out at the web-page screen's width, and showing it (both, plus the view's
// objects). Two kinds of page: an ordinary article, and one built of the constructs that once
// made the cost grow with the square of the page (a <style>, <script>, <title> or <textarea> tag
// per word, '&' without ';', words longer than a line). The time per byte should stay flat;
// `--benchmark_filter=Layout` and friends pick one stage. Relies on fonts found by fontconfig.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/media/text.h"
#include "platform/pages/page_view.h"

namespace {

using namespace platform;

constexpr float kWidth = 1100;  // about the web-page screen's page area

std::string ordinaryPage(size_t bytes) {
    std::string s = "<html><head><title>Rules</title></head><body>";
    for (int i = 0; s.size() < bytes; ++i) {
        s += "<h2>Part " + std::to_string(i) +
             "</h2><p>The attacker leads a card; the defender beats it with a higher card "
             "of the same suit or with a <b>trump</b>, &amp; may take the table instead. See <a "
             "href=\"/rules/" +
             std::to_string(i) + "\">the rules</a>.</p><ol><li>Attack</li><li>Defend</li></ol>";
    }
    return s + "</body></html>";
}

std::string hostilePage(size_t bytes) {
    std::string s;
    const std::string longWord(3000, 'w');
    for (int i = 0; s.size() < bytes; ++i) {
        s += "<style>p{}</style>word <SCRIPT>x</script>word <title>t</title>& & & "
             "<textarea>t</textarea>";
        if (i % 50 == 0) s += longWord;
    }
    return s;
}

using PageMaker = std::string (*)(size_t);

void BM_Parse(benchmark::State& state, PageMaker make) {
    const std::string html = make(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parseHtml(html));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
    state.SetComplexityN(state.range(0));
}

void BM_Layout(benchmark::State& state, PageMaker make) {
    const PageDocument doc = parseHtml(make(size_t(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            layoutPage(doc, kWidth, PageTheme{}, "http://127.0.0.1:8420/rules/mirel"));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

// What the player waits for: the page read, laid out and turned into the view's objects.
void BM_Show(benchmark::State& state, PageMaker make) {
    const std::string html = make(size_t(state.range(0)));
    Engine engine;
    Object& holder = engine.screenRoot().createChild("Holder");
    holder.setSize(kWidth, 560);
    PageView& view = addPageView(holder, "View");
    for (auto _ : state) {
        view.showHtml(html, "http://127.0.0.1:8420/rules/mirel");
        state.PauseTiming();
        engine.step(kFrameSeconds);  // the replaced contents go at the end of the frame
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t kb : {10, 40, 160, 640, 1024, 2048, 4096}) b->Arg(kb << 10);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(BM_Parse, ordinary, ordinaryPage)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Parse, hostile, hostilePage)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Layout, ordinary, ordinaryPage)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Layout, hostile, hostilePage)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Show, ordinary, ordinaryPage)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Show, hostile, hostilePage)->Apply(sizes);

}  // namespace
