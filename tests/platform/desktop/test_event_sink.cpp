// The JSON-lines sink: records land one a line, in order, in a private file; an unwritable place
// is reported instead of silently dropping records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/event_sink.h"

using namespace platform;

namespace {

// Checks an append-only JSON-lines file by writing records through EventSink and reading the file
// back as raw lines. Each test that touches the disk works in a temporary folder that is removed
// with everything in it when the test ends. The folder's name carries the process id, so test
// processes running side by side don't share it.
std::vector<std::string> lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct TempDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mirel-sink-" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(EventSink, AppendsOneCompactRecordPerLineToAPrivateFile) {
    TempDir d;
    EventSink sink(d.path / "events.jsonl");
    ASSERT_TRUE(sink.writable());
    // The line break inside the text must be stored escaped; written raw, it would split the
    // record and the count of three lines below would be wrong.
    EXPECT_TRUE(sink.append(Json{{"name", "a"}, {"text", "two\nlines \"quoted\""}}));
    EXPECT_TRUE(sink.append(Json{{"name", "b"}}));
    // A second sink on the same file appends after the first one's records.
    EXPECT_TRUE(EventSink(d.path / "events.jsonl").append(Json{{"name", "c"}}));
    auto l = lines(d.path / "events.jsonl");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(parseJson(l[0]).value()["text"], "two\nlines \"quoted\"");
    EXPECT_EQ(l[1], R"({"name":"b"})");
    EXPECT_EQ(parseJson(l[2]).value()["name"], "c");
    struct stat st {};
    ASSERT_EQ(::stat((d.path / "events.jsonl").c_str(), &st), 0);
    // The mask keeps just the permission bits: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(EventSink, AFileThatCannotBeWrittenIsReported) {
    TempDir d;
    EventSink missingFolder(d.path / "no-such-folder" / "events.jsonl");
    EXPECT_FALSE(missingFolder.writable());
    EXPECT_FALSE(missingFolder.append(Json{{"name", "a"}}));
    // An existing folder can't be opened as a file, a different failure from the missing parent
    // above.
    EventSink aFolder(d.path);
    EXPECT_FALSE(aFolder.writable());
}

TEST(EventSink, OnlyPlainFileNamesAreAcceptedAsSinkNames) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"analytics.jsonl", true}, {"", false},       {".", false},   {"..", false},
                 {"../x.jsonl", false},     {"/tmp/x", false}, {"a/b", false}, {"..hidden", true}};
    // "..hidden" is accepted because only the exact names "." and ".." mean folders; leading dots
    // alone are harmless.
    for (auto& c : cases) EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name;
}
