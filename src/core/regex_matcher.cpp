#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/regex_matcher.h"

#include "core/app_error.h"

#include <pcre2.h>

namespace {

QString pcreMessage(int errorCode)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    if (length < 0)
        return QStringLiteral("PCRE2 error %1").arg(errorCode);
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer), length);
}

uint32_t compileOptions(RegexMatcher::Options options)
{
    // \C could stop a match inside a UTF-8 sequence; no link or name pattern needs it.
    uint32_t flags = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;
    if (options.testFlag(RegexMatcher::CaseInsensitive))
        flags |= PCRE2_CASELESS;
    if (options.testFlag(RegexMatcher::MultiLine))
        flags |= PCRE2_MULTILINE;
    if (options.testFlag(RegexMatcher::DotAll))
        flags |= PCRE2_DOTALL;
    if (options.testFlag(RegexMatcher::Extended))
        flags |= PCRE2_EXTENDED;
    return flags;
}

}  // namespace

void RegexMatcher::CodeFree::operator()(pcre2_code* code) const
{
    pcre2_code_free(code);
}

void RegexMatcher::MatchDataFree::operator()(pcre2_match_data* data) const
{
    pcre2_match_data_free(data);
}

void RegexMatcher::MatchContextFree::operator()(pcre2_match_context* context) const
{
    pcre2_match_context_free(context);
}

RegexMatcher::RegexMatcher() = default;

RegexMatcher::RegexMatcher(const QString& expression, Options options)
    : m_expression(expression), m_options(options)
{
}

RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(RegexMatcher&&) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&&) noexcept = default;

void RegexMatcher::setSubject(const QString& subject)
{
    m_subject = subject;
    // QString::toUtf8() turns lone surrogates into '?', so the bytes are always valid UTF-8.
    m_subjectUtf8 = subject.toUtf8();
    m_matched = false;
    m_groups.clear();
}

void RegexMatcher::setExpression(const QString& expression)
{
    if (expression == m_expression)
        return;
    m_expression = expression;
    forgetCode();
}

void RegexMatcher::setOptions(Options options)
{
    if (options == m_options)
        return;
    m_options = options;
    forgetCode();
}

void RegexMatcher::forgetCode()
{
    m_matchData.reset();
    m_code.reset();
    m_matched = false;
    m_groups.clear();
}

void RegexMatcher::compile()
{
    if (m_code)
        return;
    if (m_expression.isEmpty())
        throw AppError(QStringLiteral("RegexMatcher.Compile() - Please specify a regular expression first"));

    const QByteArray pattern = m_expression.toUtf8();
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()),
                                     static_cast<PCRE2_SIZE>(pattern.size()), compileOptions(m_options),
                                     &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        // PCRE2 counts bytes of UTF-8; the user reads characters of the expression.
        const auto offset = QString::fromUtf8(pattern.left(static_cast<qsizetype>(errorOffset))).size();
        throw AppError(QStringLiteral("RegexMatcher.Compile() - Error in regex at offset %1: %2")
                           .arg(offset)
                           .arg(pcreMessage(errorCode)));
    }
    m_code.reset(code);
    m_matchData.reset(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!m_matchContext) {
        m_matchContext.reset(pcre2_match_context_create(nullptr));
        pcre2_set_match_limit(m_matchContext.get(), kMatchLimit);
        pcre2_set_depth_limit(m_matchContext.get(), kDepthLimit);
        pcre2_set_heap_limit(m_matchContext.get(), kHeapLimitKiB);
    }
}

bool RegexMatcher::searchFrom(qsizetype offset)
{
    compile();
    m_matched = false;
    m_groups.clear();
    if (offset > m_subjectUtf8.size())
        return false;
    // The subject is valid UTF-8 (see setSubject) and every offset passed here ends
    // a previous match, so PCRE2 need not check the whole subject again on each call.
    const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(m_subjectUtf8.constData()),
                               static_cast<PCRE2_SIZE>(m_subjectUtf8.size()), static_cast<PCRE2_SIZE>(offset),
                               PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, m_matchData.get(), m_matchContext.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc < 0)
        throw AppError(QStringLiteral("RegexMatcher.Match() - Error while matching: %1").arg(pcreMessage(rc)));

    const uint32_t pairs = pcre2_get_ovector_count(m_matchData.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matchData.get());
    m_groups.reserve(pairs * 2);
    for (uint32_t i = 0; i < pairs * 2; ++i)
        m_groups.push_back(ovector[i] == PCRE2_UNSET ? qsizetype(-1) : static_cast<qsizetype>(ovector[i]));
    m_matched = true;
    return true;
}

bool RegexMatcher::match()
{
    return searchFrom(0);
}

bool RegexMatcher::matchAgain()
{
    if (!m_matched)
        return false;
    return searchFrom(m_groups[1]);
}

int RegexMatcher::groupCount()
{
    compile();
    uint32_t count = 0;
    pcre2_pattern_info(m_code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

QString RegexMatcher::group(int n) const
{
    if (!m_matched || n < 0 || static_cast<std::size_t>(n) * 2 + 1 >= m_groups.size())
        return {};
    const qsizetype start = m_groups[n * 2];
    const qsizetype end = m_groups[n * 2 + 1];
    if (start < 0 || end < start)
        return {};
    return QString::fromUtf8(m_subjectUtf8.constData() + start, end - start);
}

int RegexMatcher::replaceAll(const QString& replacement)
{
    const QByteArray replacementUtf8 = replacement.toUtf8();
    QByteArray result;
    qsizetype copiedUpTo = 0;
    int count = 0;
    for (bool found = match(); found; found = matchAgain()) {
        result.append(m_subjectUtf8.constData() + copiedUpTo, m_groups[0] - copiedUpTo);
        result.append(replacementUtf8);
        copiedUpTo = m_groups[1];
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(m_subjectUtf8.constData() + copiedUpTo, m_subjectUtf8.size() - copiedUpTo);
    setSubject(QString::fromUtf8(result));
    return count;
}
