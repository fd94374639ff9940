/*
 * Holds the host's view of a command as plain value objects. A DDCommand owns a list of
 * transactions, each with request and reply lists of DDDataItem, plus a list of response codes.
 * Every scalar attribute is a std::optional and every list a shared_ptr, so an unset value stays
 * distinct from zero or false, and a list can be shared and filled through its pointer.
 */
#pragma once
// Commands: transactions with request and reply data items in wire order, and response codes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ddc/host/item.h"

namespace ddc::host {

// Values for DDDataItem::Type, whose setter takes the same int16_t.
inline constexpr std::int16_t kDataItemConstant = 0;
inline constexpr std::int16_t kDataItemReference = 1;

// What DDCommand::Operation says a command does (2: an action).
inline constexpr std::int32_t kOperationRead = 0;
inline constexpr std::int32_t kOperationWrite = 1;

class DDDataItem {
 public:
  // Each attribute has a setter and a getter of one name. The getters return the optional itself,
  // so callers must check has_value before reading.
  void Type(std::int16_t type) { type_ = type; }
  const std::optional<std::int16_t>& Type() const { return type_; }
  void Reference(DDItemIdPtr id) { reference_ = std::move(id); }
  const DDItemIdPtr& Reference() const { return reference_; }
  void Mask(std::int32_t mask) { mask_ = mask; }
  const std::optional<std::int32_t>& Mask() const { return mask_; }
  void Constant(std::int16_t value) { constant_ = value; }
  const std::optional<std::int16_t>& Constant() const { return constant_; }
  void InfoFlag(bool on) { info_ = on; }
  const std::optional<bool>& InfoFlag() const { return info_; }
  void IndexFlag(bool on) { index_ = on; }
  const std::optional<bool>& IndexFlag() const { return index_; }

 private:
  // All of these stay empty until set; reference_ is then a null pointer.
  std::optional<std::int16_t> type_;
  DDItemIdPtr reference_;
  std::optional<std::int32_t> mask_;
  std::optional<std::int16_t> constant_;
  std::optional<bool> info_;
  std::optional<bool> index_;
};
using DDDataItemList = DDList<std::shared_ptr<DDDataItem>>;

// Request and Reply stay null until set, unlike DDCommand's transaction list, which exists from
// construction.
class DDTransaction {
 public:
  void Number(std::int32_t n) { number_ = n; }
  const std::optional<std::int32_t>& Number() const { return number_; }
  void Request(std::shared_ptr<DDDataItemList> l) { request_ = std::move(l); }
  const std::shared_ptr<DDDataItemList>& Request() const { return request_; }
  void Reply(std::shared_ptr<DDDataItemList> l) { reply_ = std::move(l); }
  const std::shared_ptr<DDDataItemList>& Reply() const { return reply_; }

 private:
  std::optional<std::int32_t> number_;
  std::shared_ptr<DDDataItemList> request_;
  std::shared_ptr<DDDataItemList> reply_;
};
using DDTransactionList = DDList<std::shared_ptr<DDTransaction>>;

// The description and help texts come from DDDescribed.
class DDResponseCode : public DDDescribed {
 public:
  void Value(std::int32_t v) { value_ = v; }
  const std::optional<std::int32_t>& Value() const { return value_; }
  void Type(std::int32_t t) { type_ = t; }
  const std::optional<std::int32_t>& Type() const { return type_; }

 private:
  std::optional<std::int32_t> value_;
  std::optional<std::int32_t> type_;
};
using DDResponseCodeList = DDList<std::shared_ptr<DDResponseCode>>;

// The transaction list belongs to the host and exists from the start; builders append to it.
class DDCommand : public DDItem {
 public:
  // This is the one concrete view of a command that does not throw. It uses shared_from_this, so
  // the command must already be owned by a std::shared_ptr.
  std::shared_ptr<DDCommand> AsCommand() override { return Self<DDCommand>(); }

  void Number(std::int32_t n) { number_ = n; }
  const std::optional<std::int32_t>& Number() const { return number_; }
  void Operation(std::int32_t op) { operation_ = op; }
  const std::optional<std::int32_t>& Operation() const { return operation_; }
  const std::shared_ptr<DDTransactionList>& Transactions() const { return transactions_; }
  void ResponseCodes(std::shared_ptr<DDResponseCodeList> l) { response_codes_ = std::move(l); }
  const std::shared_ptr<DDResponseCodeList>& ResponseCodes() const { return response_codes_; }

 private:
  std::optional<std::int32_t> number_;
  std::optional<std::int32_t> operation_;
  // Created here and given no setter. Callers add transactions through the pointer the const
  // getter returns, since constness does not reach the list it points to.
  std::shared_ptr<DDTransactionList> transactions_ = std::make_shared<DDTransactionList>();
  // Unlike transactions_, this list is null until ResponseCodes is given one.
  std::shared_ptr<DDResponseCodeList> response_codes_;
};

}  // namespace ddc::host
