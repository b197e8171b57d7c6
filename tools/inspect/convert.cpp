// mimozabs-inspect convert SRC DST: the page conversion of a UTF-8 page into
// the Shift-JIS file DST, exactly as the chart page reader runs it.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "text/page_convert.h"

namespace mimozabs::inspect {
namespace {

int Convert(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mimozabs-inspect convert SRC DST\n");
    return 2;
  }
  const std::string& source = args[0];
  const std::string& destination = args[1];
  const PageConversion result = ConvertPageFile(source, destination);
  const std::string why = result.error.message();
  switch (result.status) {
    case PageConversion::Status::kConverted:
      return 0;
    case PageConversion::Status::kNoSource:
      std::fprintf(stderr, "mimozabs-inspect convert: cannot open %s: %s\n", source.c_str(),
                   why.c_str());
      return 1;
    case PageConversion::Status::kNoDestination:
      std::fprintf(stderr, "mimozabs-inspect convert: cannot create %s: %s\n",
                   destination.c_str(), why.c_str());
      return 1;
    case PageConversion::Status::kReadWriteError:
      std::fprintf(stderr,
                   "mimozabs-inspect convert: conversion of %s failed part-way, %s is incomplete: %s\n",
                   source.c_str(), destination.c_str(), why.c_str());
      return 1;
  }
  return 1;
}

const InspectCommand kConvert("convert", "SRC DST  (UTF-8 page to its Shift-JIS text file)",
                              Convert);

}  // namespace
}  // namespace mimozabs::inspect
