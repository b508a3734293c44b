#pragma once

#include <QString>

#include <optional>

// The file name a title lookup put into the save field belongs to the link it
// was looked up for. When the link field moves on to another link, a name still
// standing in the field as proposed would save the new link under the old
// title; it goes, and the folder stays. A name the user typed or chose (any
// other field text) is the user's and stays.
class ProposedName final {
public:
    // The lookup for `link` has set the field to `fieldText`.
    void propose(const QString& link, const QString& fieldText);
    // The link field now holds `link` and the save field `fieldText`: the text the
    // save field must take instead, or nothing when it stays. A proposal ends when
    // the link changes, whichever way it goes.
    std::optional<QString> linkChanged(const QString& link, const QString& fieldText);
    bool pending() const { return m_proposal.has_value(); }

private:
    struct Proposal {
        QString link;
        QString fieldText;
    };
    std::optional<Proposal> m_proposal;
};
