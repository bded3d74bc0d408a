/*
 * Answers questions about a FieldKind by plain comparison, without state: its display name, and
 * whether it belongs to the texts, integers, dates or blobs. The groups overlap, since memos count
 * both as texts and as blobs, so code that branches on both depends on the order of its tests.
 * Float, Currency and Boolean belong to none of them.
 */
#include "engine/field_def.h"

namespace dravel {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kString: return "String";
    case FieldKind::kFixedChar: return "FixedChar";
    case FieldKind::kSmallInt: return "SmallInt";
    case FieldKind::kInteger: return "Integer";
    case FieldKind::kWord: return "Word";
    case FieldKind::kAutoInc: return "AutoInc";
    case FieldKind::kLargeInt: return "LargeInt";
    case FieldKind::kFloat: return "Float";
    case FieldKind::kCurrency: return "Currency";
    case FieldKind::kBoolean: return "Boolean";
    case FieldKind::kDate: return "Date";
    case FieldKind::kTime: return "Time";
    case FieldKind::kDateTime: return "DateTime";
    case FieldKind::kMemo: return "Memo";
    case FieldKind::kFmtMemo: return "FmtMemo";
    case FieldKind::kGraphic: return "Graphic";
    case FieldKind::kBlob: return "Blob";
  }
  // Reached only by a value outside the enum, such as a cast integer, so the result is never null.
  return "Unknown";
}

bool IsTextKind(FieldKind kind) {
  return kind == FieldKind::kString || kind == FieldKind::kFixedChar || kind == FieldKind::kMemo ||
         kind == FieldKind::kFmtMemo;
}

bool IsIntegerKind(FieldKind kind) {
  return kind == FieldKind::kSmallInt || kind == FieldKind::kInteger || kind == FieldKind::kWord ||
         kind == FieldKind::kAutoInc || kind == FieldKind::kLargeInt;
}

bool IsDateKind(FieldKind kind) {
  return kind == FieldKind::kDate || kind == FieldKind::kTime || kind == FieldKind::kDateTime;
}

bool IsBlobKind(FieldKind kind) {
  return kind == FieldKind::kMemo || kind == FieldKind::kFmtMemo || kind == FieldKind::kGraphic ||
         kind == FieldKind::kBlob;
}

}  // namespace dravel
