// The renaming as the tests drive it, line by line: tables built from
// labels in table order, their pairs read back, and lines rewritten whole.
// The program itself only renames the lines of a source it has scanned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/rename.h"
#include "harness/plain_renaming.h"
#include "textio/text_file.h"

namespace testing_support {

// A table for labels in table order (as plain::orderLabels gives them):
// recorded as the label pass records definitions, then numbered.
merge::Renamer numberLabels(const std::vector<std::string>& ordered, std::int64_t first,
                                std::uint64_t hashBase = merge::LabelHash::randomBase());

// The table's pairs in table order: each label's first pair where the
// table puts it, the rest as the plain rule numbers them.
std::vector<plain::RenamePair> pairsOf(const merge::Renamer& table);

// `line` rewritten by the table.
std::string rewritten(const std::string& line, merge::Renamer& table);

// Every label the file defines, the last definition first, as the
// program's label pass finds them.  Leaves the file at its end.
std::vector<std::string> collectLabels(textio::Reader& file);

}  // namespace testing_support
