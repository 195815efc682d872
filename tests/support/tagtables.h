// Tag tables as the tests and the fuzz targets compare them.
#ifndef ORVANTIS_TESTS_SUPPORT_TAGTABLES_H_
#define ORVANTIS_TESTS_SUPPORT_TAGTABLES_H_

#include <string>

#include "echotags.h"

namespace orv::support {

/// Every slot in order as "TAG in/out=total;".
std::string tallytext(const echotags& t);

/// Whether two tag tables hold the same tags in the same slots with the
/// same counts.
bool samecounts(const echotags& a, const echotags& b);

}  // namespace orv::support

#endif  // ORVANTIS_TESTS_SUPPORT_TAGTABLES_H_
