/*
 * Flattens any protobuf message into name and value pairs by reflection, so it needs no knowledge
 * of the message's type. _T_message() walks the fields in the order of the descriptor, and
 * _T_value() either turns one into text or calls _T_message() again for a nested message with a
 * longer prefix. The rows therefore come out depth first, with names such as "a.b[0].c".
 */
#include "archive/report/record_fields.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/time_util.h>

namespace Ostrel::Support::Orvim::Archive {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Declared ahead because the two functions call each other. aPrefix carries its own trailing dot
// and is empty at the top.
void _T_message(const std::string& aPrefix, const Message& aMessage,
                std::vector<record_field>* aFields);

// The value of aField of aMessage (its aIndex-th item when repeated, -1
// otherwise), added to *aFields as aName.
void _T_value(const std::string& aName, const Message& aMessage,
              const FieldDescriptor* aField, int aIndex,
              std::vector<record_field>* aFields) {
  const Reflection* r = aMessage.GetReflection();
  // Each case below must choose by this flag: protobuf's reflection aborts the program when a
  // repeated accessor is used on a single field, or the reverse.
  const bool item = aIndex >= 0;
  std::string value;
  switch (aField->cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      const Message& nested =
          item ? r->GetRepeatedMessage(aMessage, aField, aIndex)
               : r->GetMessage(aMessage, aField);
      // A timestamp becomes one readable value, such as "1970-01-01T00:00:01Z" for second 1,
      // instead of separate rows for its seconds and nanos.
      if (nested.GetDescriptor() == google::protobuf::Timestamp::descriptor()) {
        google::protobuf::Timestamp time;
        time.CopyFrom(nested);
        value = google::protobuf::util::TimeUtil::ToString(time);
        break;
      }
      // Returning here skips the emplace_back() at the end: a nested message has no row of its
      // own, only those of its fields.
      _T_message(aName + ".", nested, aFields);
      return;
    }
    case FieldDescriptor::CPPTYPE_ENUM:
      value = (item ? r->GetRepeatedEnum(aMessage, aField, aIndex)
                    : r->GetEnum(aMessage, aField))
                  ->name();
      break;
    case FieldDescriptor::CPPTYPE_STRING:
      value = item ? r->GetRepeatedString(aMessage, aField, aIndex)
                   : r->GetString(aMessage, aField);
      // Bytes need not be printable text, so their length is shown in place of their content.
      if (aField->type() == FieldDescriptor::TYPE_BYTES) {
        value = std::to_string(value.size()) + " bytes";
      }
      break;
    default:
      // A number or a truth value, as the text format writes it.
      google::protobuf::TextFormat::PrintFieldValueToString(aMessage, aField,
                                                            aIndex, &value);
      break;
  }
  aFields->emplace_back(aName, value);
}

void _T_message(const std::string& aPrefix, const Message& aMessage,
                std::vector<record_field>* aFields) {
  const Reflection* r = aMessage.GetReflection();
  const auto* descriptor = aMessage.GetDescriptor();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    const std::string name = aPrefix + field->name();
    if (field->is_repeated()) {
      const int size = r->FieldSize(aMessage, field);
      // An empty repeated field still gets a row, where the loop alone would leave no trace of it.
      if (size == 0) aFields->emplace_back(name, "[]");
      for (int j = 0; j < size; ++j) {
        _T_value(name + "[" + std::to_string(j) + "]", aMessage, field, j,
                 aFields);
      }
    } else if (!field->has_presence() || r->HasField(aMessage, field)) {
      // A field without presence, such as a plain proto3 number, is listed even at its default of
      // 0. One that tracks presence, such as a nested message, is listed only when set.
      _T_value(name, aMessage, field, -1, aFields);
    }
  }
}

}  // namespace

std::vector<record_field> RecordFields__List(const Message& aMessage) {
  std::vector<record_field> fields;
  _T_message("", aMessage, &fields);
  return fields;
}

}  // namespace Ostrel::Support::Orvim::Archive
