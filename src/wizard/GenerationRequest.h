#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/LoadIssue.h"
#include "wizard/GenerationOperation.h"

namespace codewiz {

// One request for generated text: which operation for which package, how the
// package is loaded, and where the text and the issues go. The defaults are
// what the server asks for.
struct GenerationRequest {
  GenerationOperation operation = GenerationOperation::kGenVBClass;
  std::u16string package;
  // For the single-subprogram operations: the subprogram's name, upper-cased
  // in place as the operation begins unless `exactSubprogramName` asks for it
  // as it is given; and which of the subprograms of the name, from 1.
  std::u16string subprogram;
  std::int32_t overload = 1;
  bool exactSubprogramName = false;

  // The text in UTF-8 pieces (GenerationResult::utf8Pieces), never joined
  // into one string nor held whole in UTF-16; with `writeOut`, each piece goes
  // there as soon as it and all before it are written, in order, on whatever
  // thread wrote it, one call at a time. It must not throw; what went there
  // before a failure stays there, and the caller lets it go.
  bool textInPieces = false;
  const std::function<void(std::string_view)>* writeOut = nullptr;
  // What loading and writing pass over, and that the name is no package's,
  // go to `issueListener` as they are found, in the order of
  // GenerationResult::issues, instead of there.
  const IssueListener* issueListener = nullptr;

  // For a front end that generates one package and has no more use for the
  // database: the thread lets go of it once the package is loaded, so that,
  // when nothing else holds it, its descriptions are freed before the text is
  // generated.
  bool releaseDatabaseOnceLoaded = false;
  // For a front end whose process ends once the request is over: the package
  // is not freed piece by piece, which for a large package takes about as long
  // as loading it, but left to the end of the process, which takes all its
  // memory back at once, as compilers leave their syntax trees. It stays
  // reachable, so leak checkers find no leak; the one left before is freed
  // then.
  bool leaveModelToExit = false;
};

}  // namespace codewiz
