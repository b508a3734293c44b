// A looked-up name belongs to its link: what the save field keeps when the link
// field changes.
#include "naming/proposed_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kLinkA = QStringLiteral("http://rutube.ru/tracks/1.html?v=0fb4c3d2e1f0a1b2c3d4e5f6a7b8c9d0");
const QString kLinkB = QStringLiteral("http://rutube.ru/tracks/2.html?v=1ac5d4e3f2a1b0c9d8e7f6a5b4c3d2e1");
const QString kTitled = QStringLiteral("/home/u/Videos/Title_of_A");

}  // namespace

TEST(ProposedName, TheTitleOfOneLinkLeavesWithItsLinkAndTheUsersNameStays)
{
    const struct {
        const char* what;
        QString newLink;
        QString fieldNow;
        std::optional<QString> expected;
    } cases[] = {
        {"another link, title untouched", kLinkB, kTitled, QStringLiteral("/home/u/Videos/")},
        {"the link emptied", QString(), kTitled, QStringLiteral("/home/u/Videos/")},
        {"the link half typed", QStringLiteral("h"), kTitled, QStringLiteral("/home/u/Videos/")},
        {"a bare title, no folder", kLinkB, QStringLiteral("Title_of_A"), QString()},
        {"a name typed over it", kLinkB, QStringLiteral("/home/u/Videos/mine"), std::nullopt},
        {"a file chosen in the dialog", kLinkB, QStringLiteral("/tmp/chosen.flv"), std::nullopt},
        {"the same link again", kLinkA, kTitled, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProposedName proposed;
        // A bare title is proposed where the field named no folder.
        proposed.propose(kLinkA, c.fieldNow == QStringLiteral("Title_of_A") ? c.fieldNow : kTitled);
        EXPECT_EQ(proposed.linkChanged(c.newLink, c.fieldNow), c.expected);
        // Once the link has moved on, the proposal is over either way.
        EXPECT_EQ(proposed.pending(), c.newLink == kLinkA);
    }
}

TEST(ProposedName, OnlyTheLatestProposalCountsAndNothingWithoutOne)
{
    ProposedName proposed;
    EXPECT_EQ(proposed.linkChanged(kLinkB, kTitled), std::nullopt);

    proposed.propose(kLinkA, kTitled);
    proposed.propose(kLinkB, QStringLiteral("/home/u/Videos/Title_of_B"));
    // Back to A: B's title goes, whatever A had.
    EXPECT_EQ(proposed.linkChanged(kLinkA, QStringLiteral("/home/u/Videos/Title_of_B")),
              QStringLiteral("/home/u/Videos/"));
    // Dropped once: a later change of the link leaves the field alone.
    EXPECT_EQ(proposed.linkChanged(kLinkB, QStringLiteral("/home/u/Videos/")), std::nullopt);
}
