// Reading .mo catalogues and their plural rules; see mo_catalogue.h.
#include "platform/core/mo_catalogue.h"

#include <cstring>

namespace platform {

// ---------------- the plural rule ----------------

// A C expression over n, as gettext's headers write it: ?:, ||, &&, == != < > <= >=, + - * / %,
// !, parentheses, n and decimal numbers, in unsigned arithmetic.
struct PluralRule::Node {
    // The default makes a fresh node mean n itself; primary() and the PluralRule constructor rely
    // on that and set op just for the other kinds.
    char op = 'n';  // 'n', '#' (number), '!', '?', or the operator's first character ('=' ==, 'e'
                    // !=, 'l' <=, 'g' >=)
    uint64_t value = 0;
    // Operands, owned by the node: '!' uses a, binary operators a and b, '?' a as the test, b and
    // c as the two results. 'n' and '#' leave them null, so evaluate must not follow them there.
    std::unique_ptr<Node> a, b, c;
};

namespace {

using Node = PluralRule::Node;

// Recursive descent with one method per precedence level, from cond (loosest) down to primary
// (tightest). Each method consumes its text from pos_ and returns an owned tree; null means
// failure and is passed up unchanged, so one bad operand rejects the whole rule.
class RuleParser {
public:
    explicit RuleParser(std::string_view s) : s_(s) {}

    // Text left after a complete expression is an error: "n 1" parses n, stops at 1 and gives
    // null, as does an empty rule.
    std::unique_ptr<Node> parseAll() {
        auto e = cond();
        skip();
        if (!e || pos_ != s_.size()) return nullptr;
        return e;
    }

private:
    // Deep enough for every rule in use (the longest nest three or four conditions), shallow
    // enough that a hostile header cannot exhaust the stack.
    static constexpr int kMaxDepth = 64;

    void skip() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Matches a bare prefix, so callers must try "<=" before "<": taking "<" first would leave "="
    // where an operand has to start. A failed match still skips the blanks but consumes no token.
    bool take(std::string_view tok) {
        skip();
        if (s_.substr(pos_, tok.size()) != tok) return false;
        pos_ += tok.size();
        return true;
    }
    // Accepts null operands so that callers can pass a parse result straight in; a missing one
    // gives null, which also ends the caller's loop.
    static std::unique_ptr<Node> make(char op, std::unique_ptr<Node> a,
                                      std::unique_ptr<Node> b = nullptr) {
        if (!a || (op != '!' && !b)) return nullptr;
        auto n = std::make_unique<Node>();
        n->op = op;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // Counts nesting through its lifetime, so each early return gives its level back. cond and
    // unary both hold one, hence a pair of parentheses costs two levels: 31 nested pairs reach
    // depth 64 and still parse, a 32nd does not.
    struct Deeper {
        explicit Deeper(int& d) : d_(d) { ++d_; }
        ~Deeper() { --d_; }
        int& d_;
    };

    // Both results recurse into cond, which makes ?: group to the right: "a ? 0 : b ? 1 : 2" reads
    // as a ? 0 : (b ? 1 : 2).
    std::unique_ptr<Node> cond() {
        Deeper guard(depth_);
        if (depth_ > kMaxDepth) return nullptr;
        auto test = orExpr();
        if (!test || !take("?")) return test;
        auto yes = cond();
        if (!yes || !take(":")) return nullptr;
        auto no = cond();
        if (!no) return nullptr;
        auto n = std::make_unique<Node>();
        n->op = '?';
        n->a = std::move(test);
        n->b = std::move(yes);
        n->c = std::move(no);
        return n;
    }
    // This and the binary levels below loop instead of recursing, with the tree so far as the left
    // operand. That groups to the left: 10-4-3 becomes (10-4)-3 = 3, where right recursion would
    // give 9.
    std::unique_ptr<Node> orExpr() {
        auto l = andExpr();
        while (l && take("||")) l = make('|', std::move(l), andExpr());
        return l;
    }
    std::unique_ptr<Node> andExpr() {
        auto l = eqExpr();
        while (l && take("&&")) l = make('&', std::move(l), eqExpr());
        return l;
    }
    std::unique_ptr<Node> eqExpr() {
        auto l = relExpr();
        while (l) {
            if (take("=="))
                l = make('=', std::move(l), relExpr());
            else if (take("!="))
                l = make('e', std::move(l), relExpr());
            else
                break;
        }
        return l;
    }
    std::unique_ptr<Node> relExpr() {
        auto l = addExpr();
        while (l) {
            if (take("<="))
                l = make('l', std::move(l), addExpr());
            else if (take(">="))
                l = make('g', std::move(l), addExpr());
            else if (take("<"))
                l = make('<', std::move(l), addExpr());
            else if (take(">"))
                l = make('>', std::move(l), addExpr());
            else
                break;
        }
        return l;
    }
    std::unique_ptr<Node> addExpr() {
        auto l = mulExpr();
        while (l) {
            if (take("+"))
                l = make('+', std::move(l), mulExpr());
            else if (take("-"))
                l = make('-', std::move(l), mulExpr());
            else
                break;
        }
        return l;
    }
    std::unique_ptr<Node> mulExpr() {
        auto l = unary();
        while (l) {
            if (take("*"))
                l = make('*', std::move(l), unary());
            else if (take("/"))
                l = make('/', std::move(l), unary());
            else if (take("%"))
                l = make('%', std::move(l), unary());
            else
                break;
        }
        return l;
    }
    // Negation applies to the next unary alone, so "!n==0" means (!n)==0.
    std::unique_ptr<Node> unary() {
        Deeper guard(depth_);
        if (depth_ > kMaxDepth) return nullptr;
        // "!=" is an operator, not a negation.
        skip();
        if (pos_ < s_.size() && s_[pos_] == '!' && s_.substr(pos_, 2) != "!=") {
            ++pos_;
            return make('!', unary());
        }
        return primary();
    }
    std::unique_ptr<Node> primary() {
        skip();
        if (pos_ >= s_.size()) return nullptr;
        if (s_[pos_] == '(') {
            ++pos_;
            auto e = cond();
            if (!e || !take(")")) return nullptr;
            return e;
        }
        if (s_[pos_] == 'n') {
            ++pos_;
            return std::make_unique<Node>();
        }
        if (s_[pos_] < '0' || s_[pos_] > '9') return nullptr;
        uint64_t v = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            // Checked before the digit is added: v*10+9 must still fit in 64 bits, otherwise the
            // number would wrap to a small one and the rule would silently change.
            if (v > (UINT64_MAX - 9) / 10) return nullptr;
            v = v * 10 + uint64_t(s_[pos_++] - '0');
        }
        auto n = std::make_unique<Node>();
        n->op = '#';
        n->value = v;
        return n;
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// False when the rule divides by zero.
bool evaluate(const Node& e, uint64_t n, uint64_t& out) {
    // Unsigned arithmetic wraps: for n = 0, n-1 is the largest 64-bit value, so "n-1 < 5" is false
    // there.
    uint64_t a = 0, b = 0;
    switch (e.op) {
        case 'n':
            out = n;
            return true;
        case '#':
            out = e.value;
            return true;
        case '!':
            if (!evaluate(*e.a, n, a)) return false;
            out = !a;
            return true;
        case '?':
            if (!evaluate(*e.a, n, a)) return false;
            // Just the chosen branch is evaluated, so "n ? 10/n : 0" gives 0 for n = 0 rather than
            // failing on the division.
            return evaluate(a ? *e.b : *e.c, n, out);
        case '|':
        case '&':
            // Short-circuit as C does, so "n != 0 && 10 / n" stays defined.
            if (!evaluate(*e.a, n, a)) return false;
            // The left side settles || when nonzero and && when zero. Either way the result is 0
            // or 1, not the operand's own value.
            if (e.op == '|' ? a != 0 : a == 0) {
                out = e.op == '|';
                return true;
            }
            if (!evaluate(*e.b, n, b)) return false;
            out = b != 0;
            return true;
        default:
            break;
    }
    if (!evaluate(*e.a, n, a) || !evaluate(*e.b, n, b)) return false;
    switch (e.op) {
        case '=':
            out = a == b;
            return true;
        case 'e':
            out = a != b;
            return true;
        case '<':
            out = a < b;
            return true;
        case '>':
            out = a > b;
            return true;
        case 'l':
            out = a <= b;
            return true;
        case 'g':
            out = a >= b;
            return true;
        case '+':
            out = a + b;
            return true;
        case '-':
            out = a - b;
            return true;
        case '*':
            out = a * b;
            return true;
        case '/':
        case '%':
            if (b == 0) return false;
            out = e.op == '/' ? a / b : a % b;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The rule a catalogue keeps when its header gives none that parses: n = 1 yields 0, the first
// form; 0 or 5 yields 1, the second.
PluralRule::PluralRule() {
    // n != 1
    expr_ = std::make_unique<Node>();
    expr_->op = 'e';
    expr_->a = std::make_unique<Node>();
    expr_->b = std::make_unique<Node>();
    expr_->b->op = '#';
    expr_->b->value = 1;
}
// Defaulted here, not in the header, because unique_ptr needs the complete Node to delete it.
PluralRule::~PluralRule() = default;
PluralRule::PluralRule(PluralRule&&) noexcept = default;
PluralRule& PluralRule::operator=(PluralRule&&) noexcept = default;

std::optional<PluralRule> PluralRule::parse(std::string_view v) {
    // "nplurals=N; plural=EXPR;"
    const size_t np = v.find("nplurals");
    // The search starts past "nplurals" since that word itself contains "plural". In "nplurals=3;
    // plural=n;" np is 0 and pl is 12.
    const size_t pl = v.find("plural", np == std::string_view::npos ? 0 : np + 8);
    if (np == std::string_view::npos || pl == std::string_view::npos) return std::nullopt;
    size_t i = v.find('=', np);
    // An '=' beyond pl belongs to the expression, which means nplurals has no value of its own.
    if (i == std::string_view::npos || i > pl) return std::nullopt;
    ++i;
    while (i < v.size() && v[i] == ' ') ++i;
    int forms = 0;
    // Stopping once forms reaches 1000 keeps it at 9999 or less, so the int cannot overflow; the
    // range check then refuses it. No digits leave 0, refused as well.
    while (i < v.size() && v[i] >= '0' && v[i] <= '9' && forms < 1000)
        forms = forms * 10 + (v[i++] - '0');
    if (forms < 1 || forms > 6) return std::nullopt;
    // The first '=' after "plural" is the assignment; any "==" in the rule comes later and stays
    // in expr.
    size_t e = v.find('=', pl);
    if (e == std::string_view::npos) return std::nullopt;
    std::string_view expr = v.substr(e + 1);
    if (size_t semi = expr.find(';'); semi != std::string_view::npos) expr = expr.substr(0, semi);
    auto tree = RuleParser(expr).parseAll();
    if (!tree) return std::nullopt;
    PluralRule r;
    r.forms_ = forms;
    r.expr_ = std::move(tree);
    return r;
}

int PluralRule::formFor(uint64_t n) const {
    uint64_t out = 0;
    // The range is compared in 64 bits before the cast, as a wrapped or huge result could
    // otherwise narrow to a valid-looking form. expr_ is null in a moved-from rule.
    if (!expr_ || !evaluate(*expr_, n, out) || out >= uint64_t(forms_)) return 0;
    return int(out);
}

// ---------------- the catalogue ----------------

namespace {

struct Reader {
    std::string_view bytes;
    bool swap = false;
    bool u32(size_t at, uint32_t& out) const {
        // Written as a subtraction because at + 4 could wrap. The value is built byte by byte, so
        // the host's own byte order does not matter.
        if (at > bytes.size() || bytes.size() - at < 4) return false;
        unsigned char b[4];
        std::memcpy(b, bytes.data() + at, 4);
        out = swap ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                   : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        return true;
    }
    // The string of table entry i (length, offset), which must lie inside the file.
    bool string(uint32_t table, uint32_t i, std::string_view& out) const {
        uint32_t len = 0, off = 0;
        // Widened to 64 bits, since table + i*8 can exceed 32. With table 28 and i = 2 the length
        // is at 44 and the offset at 48.
        const uint64_t at = uint64_t(table) + uint64_t(i) * 8;
        if (at > bytes.size() || !u32(size_t(at), len) || !u32(size_t(at) + 4, off)) return false;
        if (off > bytes.size() || bytes.size() - off < len) return false;
        out = bytes.substr(off, len);
        return true;
    }
};

// Gives at least one element: "" becomes one empty form, "a\0b" two, and a trailing NUL adds an
// empty last one.
std::vector<std::string> splitForms(std::string_view s) {
    std::vector<std::string> forms;
    for (;;) {
        const size_t z = s.find('\0');
        forms.emplace_back(s.substr(0, z));
        if (z == std::string_view::npos) return forms;
        s = s.substr(z + 1);
    }
}

}  // namespace

std::optional<MoCatalogue> MoCatalogue::parse(std::string_view bytes) {
    Reader r{bytes};
    uint32_t magic = 0, revision = 0, count = 0, originals = 0, translations = 0;
    if (!r.u32(0, magic)) return std::nullopt;
    // u32 first reads as little-endian, so the magic number showing up reversed means a big-endian
    // file; swap must be set before any other field is read.
    if (magic == 0xde120495u)
        r.swap = true;
    else if (magic != 0x950412deu)
        return std::nullopt;
    if (!r.u32(4, revision) || !r.u32(8, count) || !r.u32(12, originals) ||
        !r.u32(16, translations))
        return std::nullopt;
    // The upper 16 bits hold the major revision; 0 and 1 are accepted with any minor.
    if ((revision >> 16) > 1) return std::nullopt;
    // Each entry of both tables takes 8 bytes of the file, so a count the file cannot hold is a
    // damaged file, whatever it claims.
    if (uint64_t(count) * 8 > bytes.size()) return std::nullopt;
    MoCatalogue cat;
    // Must follow the count check, which limits this allocation to one entry per 8 bytes of file.
    cat.messages_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view original, translation;
        if (!r.string(originals, i, original) || !r.string(translations, i, translation))
            return std::nullopt;
        // The entry with an empty original is the header. It stays out of messages_, so size() and
        // forEach do not include it.
        if (original.empty()) {
            cat.header_ = std::string(translation);
            continue;
        }
        // A plural message's key is its singular text; its plural text follows a NUL.
        std::string key(original.substr(0, original.find('\0')));
        // The key "file\0files" is stored as "file"; if a key occurs twice, the later entry
        // replaces the earlier.
        cat.messages_[std::move(key)] = splitForms(translation);
    }
    // Done after the loop, when header_ is filled. The temporary string may die after this call,
    // as the parsed rule keeps no view of it.
    if (auto rule = PluralRule::parse(cat.headerField("Plural-Forms")))
        cat.plural_ = std::move(*rule);
    return cat;
}

// The pointer refers to the catalogue's own storage, so it must not outlive the catalogue.
const std::vector<std::string>* MoCatalogue::find(std::string_view key) const {
    auto it = messages_.find(key);
    return it == messages_.end() ? nullptr : &it->second;
}

std::string MoCatalogue::headerField(std::string_view name) const {
    std::string_view h(header_);
    while (!h.empty()) {
        const size_t eol = h.find('\n');
        std::string_view line = h.substr(0, eol);
        // The colon must follow the name directly, so "Plural" does not match "Plural-Forms: ...".
        // Case counts, and the first matching line wins.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            line.remove_prefix(name.size() + 1);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            return std::string(line);
        }
        if (eol == std::string_view::npos) break;
        h.remove_prefix(eol + 1);
    }
    return {};
}

}  // namespace platform
