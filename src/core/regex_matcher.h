#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>

#include <memory>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

// A Perl-compatible regular expression with its subject, over PCRE2 (8-bit, UTF-8).
//
// Fixed for every search: a match of the empty string is never accepted, and the
// newline convention is "any" (CR, LF, CR LF and the Unicode line breaks all end a
// line). The compiled expression is kept until the expression or the options
// change. Errors (an empty expression, one that does not compile, a search that
// runs into PCRE2's limits) are thrown as AppError.
class RegexMatcher final {
public:
    enum Option : unsigned {
        NoOptions = 0,
        CaseInsensitive = 1u << 0,
        MultiLine = 1u << 1,   // ^ and $ also at line ends
        DotAll = 1u << 2,      // . also matches line breaks
        Extended = 1u << 3,    // white space and # comments in the expression are ignored
    };
    Q_DECLARE_FLAGS(Options, Option)

    // A pathological expression or subject must end with an error, not freeze the
    // window: PCRE2's own defaults let one search run for seconds and take
    // gigabytes of heap on a megabyte of text.
    static constexpr unsigned kMatchLimit = 10'000'000;  // about a tenth of a second
    static constexpr unsigned kDepthLimit = 100'000;
    static constexpr unsigned kHeapLimitKiB = 64 * 1024;

    RegexMatcher();
    explicit RegexMatcher(const QString& expression, Options options = NoOptions);
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;
    RegexMatcher(RegexMatcher&&) noexcept;
    RegexMatcher& operator=(RegexMatcher&&) noexcept;

    // The text to search; forgets the last match.
    void setSubject(const QString& subject);
    const QString& subject() const { return m_subject; }

    // Compiled when next used; setting the expression already held keeps the compiled code.
    void setExpression(const QString& expression);
    const QString& expression() const { return m_expression; }

    void setOptions(Options options);
    Options options() const { return m_options; }

    // Compiles now (normally done by the first search). Throws AppError.
    void compile();

    // Leftmost match from the start of the subject. Throws AppError.
    bool match();
    // Next match after the end of the last one; false when the last search found nothing.
    bool matchAgain();

    // Number of capture groups of the expression (compiles it).
    int groupCount();
    // Text of group n of the last match (0 = the whole match); empty when there was
    // no match, or the group did not take part or does not exist.
    QString group(int n) const;

    // Replaces every match, left to right, by `replacement` taken literally; the
    // result becomes the subject. Returns the number of replacements.
    int replaceAll(const QString& replacement);

private:
    struct CodeFree {
        void operator()(pcre2_real_code_8* code) const;
    };
    struct MatchDataFree {
        void operator()(pcre2_real_match_data_8* data) const;
    };
    struct MatchContextFree {
        void operator()(pcre2_real_match_context_8* context) const;
    };

    void forgetCode();
    bool searchFrom(qsizetype offset);

    QString m_expression;
    Options m_options = NoOptions;
    QString m_subject;
    QByteArray m_subjectUtf8;

    std::unique_ptr<pcre2_real_code_8, CodeFree> m_code;
    std::unique_ptr<pcre2_real_match_data_8, MatchDataFree> m_matchData;
    std::unique_ptr<pcre2_real_match_context_8, MatchContextFree> m_matchContext;

    bool m_matched = false;
    // Byte offsets into m_subjectUtf8 of the last match's groups; -1 for an unset group.
    std::vector<qsizetype> m_groups;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RegexMatcher::Options)
