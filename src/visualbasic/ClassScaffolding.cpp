/*
 * Writes the fixed opening lines of a generated class module and the property through which its
 * caller hands over the database object, changing only the class name from one module to the next.
 */
#include "visualbasic/ClassScaffolding.h"

#include "common/Text.h"
#include "visualbasic/VisualBasicNames.h"

namespace codewiz {

// The scaffolding's lines go in as they are, however long: a long class name
// is no line that a continuation could break.
void OutputClassHeader(GenerationOutput& out, const std::u16string& className) {
  appendLine(out.text, u"VERSION 1.0 CLASS");
  appendLine(out.text, u"BEGIN");
  appendLine(out.text, u"  MultiUse = -1");
  appendLine(out.text, u"End");
  const std::u16string identifier = VisualBasicNames::identifierOf(className);
  // The name is written even when it had to be changed; the finding tells the user, with control
  // characters of the original escaped so that the message stays readable.
  if (identifier != className) {
    LoadIssue renamed;
    renamed.what = "the class name \"" + escapeControlCharacters(className) + "\" is written \"" +
                   utf16ToUtf8(identifier) + "\" in Visual Basic";
    renamed.finding = LoadIssue::Finding::kNameWrittenOtherwise;
    out.findings.push_back(std::move(renamed));
  }
  appendLine(out.text, u"Attribute VB_Name = ", visualBasicString(identifier));
  appendLine(out.text, u"Attribute VB_GlobalNameSpace = False");
  appendLine(out.text, u"Attribute VB_Creatable = True");
  appendLine(out.text, u"Attribute VB_PredeclaredId = False");
  appendLine(out.text, u"Attribute VB_Exposed = False");
  appendLine(out.text, u"Attribute VB_Ext_KEY = \"Top_Level\" ,\"Yes\"");
}

// The member must be called KivDatabase, since the binding and removal lines of the wrappers
// address the database object by that name.
void OutputDatabaseProperty(GenerationOutput& out) {
  appendLine(out.text, u"Private KivDatabase As KivDatabase 'local copy");
  appendLine(out.text, u"Public Property Let database(ByVal vData As KivDatabase)");
  appendLine(out.text, u"   set KivDatabase = vData");
  appendLine(out.text, u"End Property");
}

}  // namespace codewiz
