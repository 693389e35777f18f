// The first pass over a source: finding the labels its definition lines
// define.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename/labels/label_set.h"
#include "merge/rename/rename_rule.h"
#include "textio/text_file.h"

namespace merge {

// The label of a definition line, or empty when the line defines none.  A
// definition line has at least 3 bytes, 'L' in its first column and a colon
// followed by a non-word byte or by the end of the line; the label is every
// byte before that colon.
std::string_view definedLabel(std::string_view line);

// Records the label of every definition line in `labels`, in file order.
// Leaves the file at its end, or where a read failed (hasFailed tells).
void collectDefinitions(textio::Reader& file, LabelSet& labels);

}  // namespace merge
