// The invoice text file's bytes: collected in a large buffer and handed on in blocks.
#include "invoice/invoice_buffer.hpp"

namespace invoice {

void InvoiceBuffer::hand_on() {
  if (file_ != nullptr && used_ != 0 && !error_) {
    error_ = file_->write({buffer_.get(), used_});
  }
  written_ += used_;
  used_ = 0;
  if (size_ < kLargeBufferSize && written_ >= kLargeInvoiceSize) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kLargeBufferSize);
    size_ = kLargeBufferSize;
  }
}

platform::Error InvoiceBuffer::start_again() {
  const bool wrote = file_ != nullptr && written_ != 0;
  used_ = 0;
  written_ = 0;
  error_ = {};
  return wrote ? file_->start_again() : platform::Error{};
}

platform::Error InvoiceBuffer::finish() {
  if (error_) return error_;
  const std::span<const char> rest(buffer_.get(), used_);
  used_ = 0;
  return file_ == nullptr ? platform::Error{} : file_->commit(rest);
}

}  // namespace invoice
