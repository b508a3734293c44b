#include "naming/proposed_name.h"

#include "naming/file_names.h"

#include <utility>

void ProposedName::propose(const QString& link, const QString& fieldText)
{
    m_proposal = Proposal{link, fieldText};
}

std::optional<QString> ProposedName::linkChanged(const QString& link, const QString& fieldText)
{
    if (!m_proposal || m_proposal->link == link)
        return std::nullopt;
    const Proposal proposal = *std::exchange(m_proposal, std::nullopt);
    if (fieldText != proposal.fieldText)
        return std::nullopt;  // typed over or chosen since: the user's name
    return directoryPart(fieldText);
}
