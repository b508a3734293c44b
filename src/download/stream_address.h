#pragma once

#include <QString>

// The stream address as handed to a tool: without leading and trailing blanks
// and line breaks. The link patterns accept them around an address (a copied
// link often ends in a line break, a descriptor may hold its address on a line
// of its own), and wget refuses such an address ("Scheme missing").
QString trimStreamAddress(const QString& address);
