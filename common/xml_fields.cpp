/*
 * Returns a station field from an attribute of that name, else from the first child element of
 * that name, else an empty string.
 */
#include "xml_fields.h"

#include <string.h>

const char *fieldOf(XMLTreeNode *node, const char *name)
{
    const char *value = node->GetAttributeValue(name);
    if (value)
        return value;
    for (XMLTreeNode *child = node->GetChild(); child; child = child->GetNext())
        if (!strcmp(child->GetType(), name))
            return child->GetData();
    return "";
}
