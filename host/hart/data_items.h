#pragma once
// The data field of a command transaction: its request or reply items, as the description
// builds them, turned into bytes from current values and back. Referenced variables travel by
// their built type, consecutive masked items share one byte, constants take one byte each.

#include <memory>
#include <span>
#include <string>

#include "ddc/host/command.h"
#include "ddc/host/variable.h"
#include "host/hart/bytes.h"
#include "host/hart/frame.h"
#include "host/hart/values.h"

namespace ddc::hart {

// Where the codec finds variables: a host's method run, or the simulated device's memory.
class ItemValues {
 public:
  virtual ~ItemValues() = default;
  virtual host::DDValue Value(const std::string& name) = 0;
  virtual void Store(const std::string& name, host::DDValue value) = 0;
  // The variable's type as built now; never nothing.
  virtual std::shared_ptr<host::DDVarType> Type(const std::string& name) = 0;
};

using DataItems = std::span<const std::shared_ptr<host::DDDataItem>>;

DataItems ItemsOf(const host::DDDataItemList& list);
// An item that carries the index selecting what the rest of its transaction refers to.
bool IsIndexItem(const host::DDDataItem& item);
// A reply list without the response code and device status items it starts with; DataError
// when it does not start with them.
DataItems ReplyDataItems(const host::DDDataItemList& reply);

// A reply with this response code carries the command's data: a success or a warning as the
// command declares the code, else as HART classes it.
bool CarriesData(const host::DDCommand& command, int response_code);

// How a variable of this type travels; DataError for a type the wire cannot carry.
WireType WireTypeOf(const std::string& name, const host::DDVarType& type);

// How many bytes the items take.
std::size_t ItemBytes(DataItems items, ItemValues& values);
Bytes EncodeItems(DataItems items, ItemValues& values);
// Stores the values `data` carries, all or none: DataError when the data ends early, a constant
// differs or an item cannot be decoded. Bytes beyond the items are left alone; returns how many
// were used.
std::size_t DecodeItems(DataItems items, ByteView data, ItemValues& values);

}  // namespace ddc::hart
