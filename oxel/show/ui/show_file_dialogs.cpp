/*
 * Builds the requests for the effect graph's import and export dialogs and for the rendering
 * panel's export dialog, and hands each to run_show_file_dialog. The constructor of show_interface
 * installs run_toolkit_file_dialog as the runner, which turns a request into the toolkit's call.
 * Opening a dialog returns no path: result_id, counted from ui_id_base, ties the later answer to
 * its dialog.
 */
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/show/show_file_dialog.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/system/win32/program_folders.h"

namespace oxel::show {

void run_toolkit_file_dialog(const show_file_dialog& dialog) {
  std::vector<oglui::file_filter> filters;
  for (const show_file_filter& f : dialog.filters) filters.push_back({f.name, f.patterns});
  oglui::run_file_dialog(dialog.result_id, filters, dialog.start_folder, dialog.mode, dialog.title, dialog.button,
                         false);
}

show_file_dialog fx_graph_interface::make_graph_dialog(int mode) const {
  show_file_dialog dialog;
  // Every mode but dialog_mode_import counts as an export: a mode of 0 gives the export id and
  // texts, and dialog.mode becomes 3.
  const bool import = mode == dialog_mode_import;
  dialog.result_id = ui_id_base + (import ? import_graph_offset : export_graph_offset);
  dialog.filters = {{"FX Graph Files (*.fxt)", {"*.fxt"}}, {"All Files", {"*.*"}}};
  dialog.start_folder = config_start_folder();
  dialog.mode = import ? dialog_mode_import : dialog_mode_export;
  dialog.title = import ? "Import graph" : "Export graph";
  dialog.button = import ? "Import" : "Export";
  return dialog;
}

void fx_graph_interface::open_export_graph_dialog() { run_show_file_dialog(make_graph_dialog(dialog_mode_export)); }

void fx_graph_interface::open_import_graph_dialog() { run_show_file_dialog(make_graph_dialog(dialog_mode_import)); }

show_file_dialog rendering_interface::make_export_file_dialog(int format) const {
  show_file_dialog dialog;
  dialog.result_id = ui_id_base + export_dialog_offset;
  // A format that is neither of these two leaves the filter list empty; there is no All Files
  // entry here.
  if (format == format_mp4) dialog.filters.push_back({"Mp4 File (*.mp4)", {"*.mp4"}});
  if (format == format_vci) dialog.filters.push_back({"Vci File (*.vci)", {"*.vci"}});
  dialog.start_folder = win32::get_current_directory();
  dialog.mode = dialog_mode_export;
  dialog.title = "Export file";
  dialog.button = "Export";
  return dialog;
}

void rendering_interface::open_export_file_dialog(int format) {
  run_show_file_dialog(make_export_file_dialog(format));
}

}  // namespace oxel::show
