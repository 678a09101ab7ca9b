#include "wizard/ClassScaffolding.h"

#include "wizard/GenerationContext.h"

namespace codewiz {

void OutputClassHeader(const std::u16string& className) {
  OutputLine(u"VERSION 1.0 CLASS");
  OutputLine(u"BEGIN");
  OutputLine(u"  MultiUse = -1");
  OutputLine(u"End");
  OutputLine(u"Attribute VB_Name = \"", className, u"\"");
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
