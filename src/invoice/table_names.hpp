// The three tables an invoice is made of, by the names the sales program gives them.
#pragma once

#include <cstddef>
#include <iterator>

namespace invoice {

constexpr const char* kInvoiceTableName = "dfaktura.dbf";
constexpr const char* kPositionsTableName = "dpozycja.dbf";
constexpr const char* kGoodsTableName = "dtowar.dbf";
constexpr const char* kTableNames[] = {kInvoiceTableName, kPositionsTableName, kGoodsTableName};
constexpr std::size_t kTableCount = std::size(kTableNames);
// Where each stands in kTableNames, for what is kept of each table in that order.
constexpr std::size_t kInvoiceTable = 0;
constexpr std::size_t kPositionsTable = 1;
constexpr std::size_t kGoodsTable = 2;

}  // namespace invoice
