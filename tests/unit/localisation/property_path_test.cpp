/*
 * Checks that splitPropertyPath cuts a dotted property path into parts in order. Each part has a
 * name, an index kind (Item for a number in angle brackets, Line for one in round brackets, None
 * without either) and a flag for whether that number parsed. Each case lists the expected parts,
 * and the loop compares them field by field.
 */
#include "localisation/property_path.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using Kind = PathPart::Index;

// One expected part. The index is compared only when valid is true and kind is not None, so cases
// that expect no valid index fill it with 0.
struct Part {
    QString name;
    Kind kind;
    bool valid;
    int index;
};

struct PathCase {
    QString path;
    std::vector<Part> parts;
};

TEST(PropertyPath, PartsNamesAndIndexes)
{
    // "Items(2)<3>" shows that '<' is looked for first, leaving "(2)" in the name. Inside
    // brackets, a blank, an empty number or one too large for an int makes the index invalid.
    // "A..B" yields an empty middle part.
    const PathCase cases[] = {
        {u"Caption"_s, {{u"Caption"_s, Kind::None, true, 0}}},
        {u"EditLabel.Caption"_s, {{u"EditLabel"_s, Kind::None, true, 0}, {u"Caption"_s, Kind::None, true, 0}}},
        {u"Panels<1>.Text"_s, {{u"Panels"_s, Kind::Item, true, 1}, {u"Text"_s, Kind::None, true, 0}}},
        {u"Items(0)"_s, {{u"Items"_s, Kind::Line, true, 0}}},
        {u"Lines(12"_s, {{u"Lines"_s, Kind::Line, true, 12}}},  // no closing bracket: to the end
        {u"Items(2)<3>"_s, {{u"Items(2)"_s, Kind::Item, true, 3}}},  // '<' wins over '('
        {u"Items<-1>"_s, {{u"Items"_s, Kind::Item, true, -1}}},
        {u"Items<x>"_s, {{u"Items"_s, Kind::Item, false, 0}}},
        {u"Items()"_s, {{u"Items"_s, Kind::Line, false, 0}}},
        {u"Items(99999999999)"_s, {{u"Items"_s, Kind::Line, false, 0}}},
        {u"Items( 1)"_s, {{u"Items"_s, Kind::Line, false, 0}}},
        {u"A..B"_s, {{u"A"_s, Kind::None, true, 0}, {u""_s, Kind::None, true, 0}, {u"B"_s, Kind::None, true, 0}}},
    };
    for (const PathCase& c : cases) {
        const QList<PathPart> parts = splitPropertyPath(c.path);
        // ASSERT rather than EXPECT, so the loop below never indexes past the parts returned.
        ASSERT_EQ(parts.size(), static_cast<qsizetype>(c.parts.size())) << c.path.toStdString();
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const PathPart& got = parts[static_cast<qsizetype>(i)];
            const Part& want = c.parts[i];
            EXPECT_EQ(got.name, want.name) << c.path.toStdString();
            EXPECT_EQ(got.kind, want.kind) << c.path.toStdString();
            EXPECT_EQ(got.indexValid, want.valid) << c.path.toStdString();
            // When the index is invalid, the returned number is not checked.
            if (want.valid && want.kind != Kind::None) {
                EXPECT_EQ(got.index, want.index) << c.path.toStdString();
            }
        }
    }
}

}  // namespace
