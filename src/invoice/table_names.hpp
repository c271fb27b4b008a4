// The three tables an invoice is made of, by the names the sales program gives them.
#pragma once

namespace invoice {

constexpr const char* kInvoiceTableName = "dfaktura.dbf";
constexpr const char* kPositionsTableName = "dpozycja.dbf";
constexpr const char* kGoodsTableName = "dtowar.dbf";
constexpr const char* kTableNames[] = {kInvoiceTableName, kPositionsTableName, kGoodsTableName};

}  // namespace invoice
