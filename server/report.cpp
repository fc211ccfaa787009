// The report's table (see report.h): one section per product; within it one line per counter,
// the row's date, version, os and location written only where they change.
#include "server/report.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "server/validate.h"

namespace mirel::server {

namespace {

// Turns the Store's counters and tallies into aligned plain-text tables. printReport walks the
// counter totals once, filing each as a row in its product's table while adding it to that
// product's sums, and then prints product by product, with taps, feedback and players last.
// Columns can only be sized once all rows are in, so a table is filled completely before print is
// called. Each row needs as many cells as head, and right needs one flag per column.
struct Table {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> right;  // right-aligned columns (numbers)

    void print(std::ostream& out) const {
        std::vector<std::size_t> width(head.size());
        for (std::size_t c = 0; c < head.size(); ++c) {
            width[c] = utf8Length(head[c]);
            for (const auto& r : rows) width[c] = std::max(width[c], utf8Length(r[c]));
        }
        auto line = [&](const std::vector<std::string>& cells) {
            std::string s;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                // The width is the largest utf8Length in the column, so this subtraction cannot go
                // below zero. In a column of width 5, "12" gets three spaces.
                const std::string pad(width[c] - utf8Length(cells[c]), ' ');
                if (c) s += "  ";
                // A left-aligned last cell gets no padding, which keeps trailing blanks off the
                // line.
                s += right[c] ? pad + cells[c] : cells[c] + (c + 1 < cells.size() ? pad : "");
            }
            out << s << '\n';
        };
        line(head);
        std::vector<std::string> rule;
        for (std::size_t w : width) rule.push_back(std::string(w, '-'));
        line(rule);
        for (const auto& r : rows) line(r);
    }
};

}  // namespace

void printReport(Store& store, std::ostream& out) {
    std::map<std::string, Table> byProduct;
    const CounterKey* last = nullptr;
    const auto totals = store.counterTotals();
    std::map<std::string, std::map<std::string, std::int64_t>> sums;  // product -> counter -> sum
    for (const auto& t : totals) {
        Table& table = byProduct[t.key.product];
        if (table.head.empty()) {
            table.head = {"date", "version", "os", "location", "counter", "total"};
            table.right = {false, false, false, false, false, true};
        }
        // Compares with the total just before, so repeats are blanked only when the Store returns
        // them next to each other. The product is part of the test because the next product starts
        // a table of its own and must show its date again.
        const bool sameRow = last && last->product == t.key.product && last->sdate == t.key.sdate &&
                             last->version == t.key.version && last->os == t.key.os &&
                             last->location == t.key.location;
        const bool sameDate = last && last->product == t.key.product && last->sdate == t.key.sdate;
        std::vector<std::string> row;
        row.push_back(sameDate ? "" : printable(t.key.sdate));
        if (sameRow) {
            row.insert(row.end(), {"", "", ""});
        } else {
            row.insert(row.end(),
                       {printable(t.key.version), printable(t.key.os), printable(t.key.location)});
        }
        row.push_back(t.name.empty() ? "(none)" : t.name);
        row.push_back(t.name.empty() ? "" : std::to_string(t.total));
        table.rows.push_back(std::move(row));
        // A total without a counter name still shows as a "(none)" row but adds nothing to the
        // sums.
        if (!t.name.empty()) sums[t.key.product][t.name] += t.total;
        // Points into totals, which outlives the loop and is not changed by it.
        last = &t.key;
    }
    if (byProduct.empty()) out << "No counters stored.\n";
    for (const auto& [product, table] : byProduct) {
        out << "Counters of " << printable(product) << "\n\n";
        table.print(out);
        out << "\nAll dates\n\n";
        Table all{{"counter", "total"}, {}, {false, true}};
        for (const auto& [name, sum] : sums[product])
            all.rows.push_back({name, std::to_string(sum)});
        all.print(out);
        out << '\n';
    }

    out << "\nCatalogue taps: " << store.tapCount() << '\n';
    const auto taps = store.tapsByKeyword();
    if (!taps.empty()) {
        Table t{{"keyword", "taps"}, {}, {false, true}};
        for (const auto& [keyword, n] : taps)
            t.rows.push_back({printable(keyword), std::to_string(n)});
        out << '\n';
        t.print(out);
    }
    out << "\nFeedback messages: " << store.feedbackCount() << '\n';
    out << "Players: " << store.playerCount() << '\n';
}

}  // namespace mirel::server
