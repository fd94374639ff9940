// ddc report.

#include "report.h"

#include "shown_run.h"
#include "tools/ddc/view/report_html.h"
#include "tools/ddc/view/report_pdf.h"

namespace ddc::tool {

void RunReport(const DeviceOptions& device, const ReportOptions& options, std::ostream& out) {
  // Chromium is checked first, so a PDF request fails before any device is opened or read.
  if (options.pdf && !FindChromium()) throw std::runtime_error(kChromiumMissing);
  // OpenedForRun sets up the signal handling, so a method run inside the report can be aborted
  // with Ctrl-C.
  OpenedForRun run(device);
  ReportOn(run.connection, options, out);
}

void ReportOn(Connection& connection, const ReportOptions& options, std::ostream& out) {
  const auto editor = FindTableEditor(connection.Host());
  connection.Run([&] {
    // The root menu's data set is read before the report is built from the host's values.
    connection.ReadDataSet(names::root_menu);
    const auto html = ReadReport(connection, editor, options.lang);
    if (options.pdf) PrintToPdf(html, *options.pdf);
    if (options.html) ReplaceFile(*options.html, html);
    // Without a file option the HTML goes to out; with both options, both files are written.
    if (!options.pdf && !options.html) out << html;
    for (const auto* file : {&options.html, &options.pdf})
      if (*file) out << "wrote " << (*file)->string() << '\n';
  });
}

}  // namespace ddc::tool
