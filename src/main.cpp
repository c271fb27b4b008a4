// invoice-export: writes one invoice from the sales program's tables as a text file.
#include "export/export_run.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  platform::prepare_process();
  const platform::Arguments arguments = platform::command_line(argc, argv);
  return invoice_export::export_run(static_cast<int>(arguments.values.size()),
                                    arguments.pointers.data());
}
