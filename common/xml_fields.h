// Reading the station directory's answers, which give a station's fields as attributes or as
// child elements, whichever the call's form writes.
#ifndef QUENLORA_COMMON_XML_FIELDS_H
#define QUENLORA_COMMON_XML_FIELDS_H

#include <xmltree.h>

// The field's value: the attribute of that name, or else the text of the first child element
// of that name; "" when there is neither.
const char *fieldOf(XMLTreeNode *node, const char *name);

#endif
