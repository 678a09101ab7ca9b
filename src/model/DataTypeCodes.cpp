#include "model/DataTypeCodes.h"

namespace codewiz {

std::u16string_view TypeCodeName(std::int16_t code) {
  switch (code) {
    case 1:
      return u"VARCHAR2";
    case 2:
      return u"Number";
    case 4:
      return u"FLOAT";
    case 5:
      return u"STRING";
    case 7:
      return u"DECIMAL";
    case 9:
      return u"VARCHAR";
    case 12:
      return u"DATE";
    case 21:
      return u"REAL";
    case 23:
      return u"RAW";
    case 96:
      return u"CHAR";
    case 104:
      return u"ROWID";
    case 112:
      return u"CLOB";
    case 113:
      return u"BLOB";
    case 114:
      return u"BFILE";
    case 246:
      return u"SMALLINT";
    case 247:
      return u"VARRAY";
    case 248:
      return u"TABLE";
    default:
      return kUnknownTypeKeyword;
  }
}

std::u16string_view vbTypeNameOf(std::int16_t code) {
  switch (code) {
    case 1:
    case 5:
    case 9:
    case 96:
    case 97:
      return u"String";
    case 2:
    case 3:
    case 7:
    case 23:  // RAW: the Byte array that the database object hands over
    case 26:  // a decimal lives in a Variant: Visual Basic cannot declare one
    case 68:
    case 246:
      return u"Variant";
    case 4:
    case 22:
      return u"Double";
    case 12:
      return u"Date";
    case 25:
    case 29:
      return u"Long";
    case 27:
    case 28:
      return u"Integer";
    case 102:
      return u"KivDynaset";
    case 108:
      return u"KivObject";
    case 110:
      return u"KivRef";
    case 112:
      return u"KivCLOB";
    case 113:
      return u"KivBLOB";
    case 114:
    case 115:
      return u"KivBFILE";
    case 247:
    case 248:
      return u"KivCollection";
    default:
      return kUnsupportedVbType;
  }
}

// Lists exactly the codes that vbTypeNameOf maps to a Kiv type; keep the two in step, because
// Argument relies on this for Set and for binding Null.
bool isObjectTypeCode(std::int16_t code) {
  switch (code) {
    case 102:
    case 108:
    case 110:
    case 112:
    case 113:
    case 114:
    case 115:
    case 247:
    case 248:
      return true;
    default:
      return false;
  }
}

}  // namespace codewiz
