/*
 * Writes the fixed opening text of a Visual Basic class module, line by line through OutputLine:
 * the class header with its attributes, then a private variable and the property that sets the
 * database object.
 */
#include "wizard/ClassScaffolding.h"

#include "common/Text.h"

#include "model/Quoting.h"
#include "model/VisualBasicNames.h"
#include "wizard/GenerationContext.h"

namespace codewiz {

void OutputClassHeader(const std::u16string& className) {
  OutputLine(u"VERSION 1.0 CLASS");
  OutputLine(u"BEGIN");
  OutputLine(u"  MultiUse = -1");
  OutputLine(u"End");
  const std::u16string identifier = VisualBasicNames::identifierOf(className);
  // A caller's name that identifierOf has to change is not refused: the text carries the
  // identifier, and an issue records both spellings, the given one escaped so that a control
  // character cannot break the message.
  if (identifier != className) {
    LoadIssue renamed;
    renamed.what = "the class name \"" + escapeControlCharacters(className) + "\" is written \"" +
                   utf16ToUtf8(identifier) + "\" in Visual Basic";
    renamed.finding = LoadIssue::Finding::kNameWrittenOtherwise;
    Context().generationIssues.push_back(std::move(renamed));
  }
  OutputLine(u"Attribute VB_Name = ", visualBasicString(identifier));
  OutputLine(u"Attribute VB_GlobalNameSpace = False");
  OutputLine(u"Attribute VB_Creatable = True");
  OutputLine(u"Attribute VB_PredeclaredId = False");
  OutputLine(u"Attribute VB_Exposed = False");
  OutputLine(u"Attribute VB_Ext_KEY = \"Top_Level\" ,\"Yes\"");
}

void OutputDatabaseProperty() {
  OutputLine(u"Private KivDatabase As KivDatabase 'local copy");
  OutputLine(u"Public Property Let database(ByVal vData As KivDatabase)");
  OutputLine(u"   set KivDatabase = vData");
  OutputLine(u"End Property");
}

}  // namespace codewiz
