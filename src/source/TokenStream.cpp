/*
 * Gives the tokens of a script as they stand after conditional compilation. fetch() reads the
 * lexer and acts on directives: chooseBranch() finds the branch to read and skipBranch() drops the
 * others, so peek() and next() give no token of a skipped branch. Tool commands taken on the way
 * change the substitution state that the lexer was given. Warnings and errors from the lexer and
 * from the conditions gather in one list, which callers claim, search or clear by place in the
 * text.
 */
#include "source/TokenStream.h"

#include <utility>

#include "common/Text.h"

namespace codewiz::source {

namespace {

bool isDirective(const SourceToken& token, std::string_view upperName) {
  // The name is compared without its leading '$', so it is passed as IF, not $IF.
  return token.kind == SourceToken::Kind::kDirective &&
         SourceToken{SourceToken::Kind::kWord, token.text.substr(1)}.is(upperName);
}

// $IF and $ERROR each end with their own $END.
bool opensLevel(const SourceToken& token) {
  return isDirective(token, "IF") || isDirective(token, "ERROR");
}

std::string directiveName(const SourceToken& directive) {
  std::string name(directive.text);
  for (char& c : name) {
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

bool isAbbreviationOf(const SourceToken& word, std::string_view command, std::size_t shortest) {
  return word.kind == SourceToken::Kind::kWord && word.text.size() >= shortest &&
         word.text.size() <= command.size() &&
         SourceToken{SourceToken::Kind::kWord, word.text}.is(command.substr(0, word.text.size()));
}

bool placedUpTo(const SourceRemark& remark, std::size_t line, std::size_t column) {
  return remark.line < line || (remark.line == line && remark.column <= column);
}

}  // namespace

TokenStream::TokenStream(std::string_view text, const ConditionNames& names,
                         SubstitutionVariables* variables)
    : substitution_{variables},
      lexer_(text, variables != nullptr ? &substitution_ : nullptr, &remarks_),
      names_(names) {}

// The reference holds only until next(), takeToolCommand() or skipRestOfLine() empties peeked_.
const SourceToken& TokenStream::peek() {
  if (!peeked_) {
    peeked_ = fetch();
  }
  return *peeked_;
}

SourceToken TokenStream::next() {
  if (peeked_) {
    SourceToken token = *peeked_;
    peeked_.reset();
    return token;
  }
  return fetch();
}

void TokenStream::takeToolCommand(const SourceToken& command) {
  // `command` must be a copy, not the reference from peek(): this reset ends the token that
  // reference names, and its text is still compared below.
  peeked_.reset();
  const std::string_view words = lexer_.takeRestOfLine();
  if (isAbbreviationOf(command, "DEFINE", 3)) {
    substitution_.applyDefine(words);
  } else if (isAbbreviationOf(command, "UNDEFINE", 5)) {
    substitution_.applyUndefine(words);
  } else if (command.is("SET")) {
    substitution_.applySet(words);
    // Comes after applySet(), so that the lexer finds the new state.
    lexer_.substitutionChanged();
  }
}

std::vector<SourceRemark> TokenStream::claimRemarks() {
  if (remarks_.empty()) {
    return {};
  }
  // What the next unit holds may have been lexed with the last line of this one.
  const SourceToken& following = peek();
  std::vector<SourceRemark> claimed;
  std::vector<SourceRemark> later;
  // Runs after peek(), which may itself add remarks. With the next token at 12:1, a remark at
  // 11:40 is claimed and one at 12:1 stays; at the end of the text all are claimed.
  for (SourceRemark& remark : remarks_) {
    const bool before = placedUpTo(remark, following.line, following.column) &&
                        !(remark.line == following.line && remark.column == following.column);
    (before || following.kind == SourceToken::Kind::kEnd ? claimed : later)
        .push_back(std::move(remark));
  }
  remarks_ = std::move(later);
  return claimed;
}

const SourceRemark* TokenStream::firstErrorUpTo(const SourceToken& at) const {
  const SourceRemark* first = nullptr;
  // The list need not be in order of place, since the lexer may be ahead, so every remark is
  // looked at. Of two at one place the first added wins. The pointer given back holds only until
  // remarks_ changes.
  for (const SourceRemark& remark : remarks_) {
    if (remark.isError && placedUpTo(remark, at.line, at.column) &&
        (first == nullptr || !placedUpTo(*first, remark.line, remark.column))) {
      first = &remark;
    }
  }
  return first;
}

void TokenStream::dropRemarksBefore(const SourceToken& at) {
  // A remark right at `at` stays, though firstErrorUpTo() counts it.
  std::erase_if(remarks_, [&](const SourceRemark& remark) {
    return placedUpTo(remark, at.line, at.column) &&
           !(remark.line == at.line && remark.column == at.column);
  });
}

void TokenStream::skipRestOfLine() {
  peeked_.reset();
  lexer_.skipRestOfLine();
}

SourceToken TokenStream::fetch() {
  while (true) {
    SourceToken token = lexer_.next();
    if (token.kind != SourceToken::Kind::kDirective) {
      return token;
    }
    if (isDirective(token, "IF")) {
      // Leaves the lexer at the start of the branch taken, or after the $END when none is.
      chooseBranch(token);
    } else if (isDirective(token, "ELSIF") || isDirective(token, "ELSE")) {
      // The branch being read ends here: the rest up to $END is not taken.
      skipBranch(true);
      // skipBranch() has consumed the $END, so the branch is closed here.
      branchesOpen_ -= branchesOpen_ > 0 ? 1 : 0;
    } else if (isDirective(token, "END")) {
      branchesOpen_ -= branchesOpen_ > 0 ? 1 : 0;
    } else if (isDirective(token, "ERROR")) {
      readErrorDirective(token);
    } else if (!isDirective(token, "THEN")) {
      return token;  // an inquiry directive in the code, which is a value there
    }
  }
}

void TokenStream::chooseBranch(SourceToken directive) {
  while (true) {
    std::vector<SourceToken> condition;
    SourceToken token = lexer_.next();
    // Read from the lexer itself, not through fetch(), so that inquiry directives become part of
    // the condition.
    for (; token.kind != SourceToken::Kind::kEnd && !isDirective(token, "THEN");
         token = lexer_.next()) {
      condition.push_back(token);
    }
    if (token.kind == SourceToken::Kind::kEnd) {
      return;
    }
    const ConditionOutcome outcome = evaluateCondition(condition, names_);
    const std::string written = directiveName(directive) + " " + conditionText(condition);
    if (outcome.kind == ConditionOutcome::Kind::kUnknown) {
      std::string text = written + ": the condition cannot be evaluated, since " + outcome.why +
                         "; its branch is taken";
      if (!outcome.flagName.empty()) {
        text += " (--flag " + outcome.flagName + "=VALUE decides it)";
      }
      remark(directive, false, std::move(text), outcome.awaitedPackage);
    } else if (outcome.kind == ConditionOutcome::Kind::kError) {
      remark(directive, true, written + ": the database refuses this condition: " + outcome.why);
    }
    // An unknown or refused condition has its branch taken too, with the remark made above.
    if (outcome.kind != ConditionOutcome::Kind::kNotTaken) {
      ++branchesOpen_;
      return;
    }
    // For `$IF FALSE $THEN a $ELSIF TRUE $THEN b $ELSE c $END` this stops at $ELSIF, the loop then
    // opens b, and fetch() drops c when it meets $ELSE.
    const SourceToken end = skipBranch(false);
    if (isDirective(end, "ELSE")) {
      ++branchesOpen_;
      return;
    }
    if (!isDirective(end, "ELSIF")) {
      return;  // $END, or the end of the text
    }
    directive = end;
  }
}

SourceToken TokenStream::skipBranch(bool toEnd) {
  std::size_t depth = 0;
  SourceToken token = lexer_.next();
  for (; token.kind != SourceToken::Kind::kEnd; token = lexer_.next()) {
    // An $IF or $ERROR in the skipped text brings its own $END, which must not end the branch:
    // depth goes 0, 1, 0, and the next $END is the one returned. That token is consumed.
    if (opensLevel(token)) {
      ++depth;
    } else if (isDirective(token, "END")) {
      if (depth == 0) {
        return token;
      }
      --depth;
    } else if (depth == 0 && !toEnd &&
               (isDirective(token, "ELSIF") || isDirective(token, "ELSE"))) {
      return token;
    }
  }
  return token;
}

// $ERROR expression $END in a branch that is taken: the database stops there.
void TokenStream::readErrorDirective(const SourceToken& directive) {
  std::vector<SourceToken> message;
  // Takes the closing $END as well, which would otherwise lower branchesOpen_ in fetch().
  for (SourceToken token = lexer_.next();
       token.kind != SourceToken::Kind::kEnd && !isDirective(token, "END"); token = lexer_.next()) {
    message.push_back(token);
  }
  std::string text = message.size() == 1 && message[0].kind == SourceToken::Kind::kString
                         ? shownSourceText(stringLiteralContent(message[0].text))
                         : conditionText(message);
  remark(directive, true, "$ERROR in a branch that is taken: " + text);
}

void TokenStream::remark(const SourceToken& at, bool isError, std::string text,
                         std::u16string awaitedPackage) {
  // The condition's text may hold bytes of another encoding; a message is UTF-8.
  remarks_.push_back(
      {at.line, at.column, isError, bytesShownInUtf8(text), std::move(awaitedPackage)});
}

}  // namespace codewiz::source
