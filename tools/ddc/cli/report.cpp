// ddc report.

#include "report.h"

#include <chrono>
#include <ctime>

#include "shown_run.h"
#include "tools/ddc/view/config_file.h"
#include "tools/ddc/view/report_html.h"
#include "tools/ddc/view/report_pdf.h"

namespace ddc::tool {

namespace {

std::string LocalTime() {
  const auto seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %Z", &local);
  return text;
}

}  // namespace

void RunReport(const DeviceOptions& device, const ReportOptions& options, std::ostream& out) {
  if (options.pdf && !FindChromium()) throw std::runtime_error(kChromiumMissing);
  OpenedForRun run(device);
  auto& host = run.Host();
  const auto editor = FindTableEditor(host);
  run.connection.Run([&] {
    run.connection.ReadDataSet(names::root_menu);
    const Printing printing(host);
    run.connection.ReadDataSet(kPrintSet);
    const ReportContent content{options.lang, LocalTime(),
                                TableInUse(host) ? std::optional(ReadTable(host, editor)) : std::nullopt};
    const auto html = ReportHtml(host, editor, content);
    if (options.pdf) PrintToPdf(html, *options.pdf);
    if (options.html) ReplaceFile(*options.html, html);
    if (!options.pdf && !options.html) out << html;
    for (const auto* file : {&options.html, &options.pdf})
      if (*file) out << "wrote " << (*file)->string() << '\n';
  });
}

}  // namespace ddc::tool
