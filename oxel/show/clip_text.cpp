// The clip records: clip, clip state with its blocks, keyframes and composer.
#include "oxel/show/clip_text.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_text.h"
#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"
#include "oxel/string_utils.h"
#include "oxel/text_section.h"
#include "oxel/xml_utils.h"

namespace oxel::show {

using namespace std::string_view_literals;

namespace {

using text::check;
using text::read_check;
using text::read_value;
using text::write_real;

constexpr std::int64_t fx_parameters_id = 6;
// Effect parameters of older clip records use ids 20 to 119. On reading they are shifted by 500,
// so 20 becomes 520 and 119 becomes 619, which lies in the effect-stack range of current ids.
constexpr std::int64_t older_fx_first_id = 20;
constexpr std::int64_t older_fx_last_id = 119;
constexpr std::int64_t older_fx_shift = 500;

// "<tag> " v " </tag>" followed by `after`.
void put_inline_real(std::ostream& out, const char* tag, double value, const char* after) {
  // The blanks around the value keep it apart from its tags, since the readers take the text word
  // by word.
  out << '<' << tag << "> ";
  write_real(out, value);
  out << " </" << tag << '>' << after;
}

template <typename T>
void put_inline(std::ostream& out, const char* tag, const T& value, const char* after) {
  out << '<' << tag << "> " << value << " </" << tag << '>' << after;
}

// "\n<tag>\n" v "\n</tag>" followed by `after`.
template <typename T>
void put_line(std::ostream& out, const char* tag, const T& value, const char* after) {
  out << "\n<" << tag << ">\n" << value << "\n</" << tag << '>' << after;
}

// A key and a value; -1 in place of one that does not parse.
void read_pair(std::istream& in, int& key, int& value) {
  // A failed parse leaves the stream in a failed state in which nothing more can be read, so it is
  // cleared before going on.
  if (!text_section::read_number(in, key)) {
    key = -1;
    in.clear();
  }
  if (!text_section::read_number(in, value)) {
    value = -1;
    in.clear();
  }
}

// A count read from a record; above `cap` it is refused (logged once) and
// nothing is made for it.
bool within_cap(long long count, long long cap, const char* what) {
  // Negative counts pass. The callers cope with them: the composer treats one as zero, and the
  // curve loop then runs no turn.
  if (count <= cap) return true;
  log_error.begin_message("xml") << "show text : " << what << " of " << count << " refused (at most " << cap << ")"
                                 << log_end;
  return false;
}

// Two reals of an ease handle, then the closing tag.
void read_handle(std::istream& in, std::string& token, std::pair<double, double>& handle, const char* close_tag) {
  double x = 0.0;
  double y = 0.0;
  // The handle changes when both numbers were read; otherwise it keeps its old value.
  if (text_section::extract_all(in, x, y)) handle = {x, y};
  read_check(in, token, close_tag);
}

// Null when the state has no stack or holds one of another type, so callers test the result.
media::fx::stack_fx* stack_of(container_state& state) { return dynamic_cast<media::fx::stack_fx*>(state.fxs.get()); }

}  // namespace

// ---------------------------------------------------------------- keyframes

std::ostream& write_keyframe(std::ostream& out, const container_keyframe& k) {
  // Writes the short form, with the time as a whole frame number counted from the clip's start.
  // The tag names have to match those read_keyframe expects.
  out << "<ck2>\n";
  put_inline(out, "ti", k.time.to_frames(), " ");
  // Values keep 12 significant digits; the setting stays on the stream.
  out.precision(12);
  put_inline_real(out, "dv", k.d_value, " ");
  out << "\n<sv>\n" << k.s_value << "\n</sv>";
  put_line(out, "pn", k.parameter_name, "\n");
  // Each ease handle is two reals in one block, the time part first and the value part second, in
  // the order read_handle takes them.
  out << "\n<ei>\n";
  write_real(out, k.ease_in.first);
  out << ' ';
  write_real(out, k.ease_in.second);
  out << "\n</ei>\n\n<eo>\n";
  write_real(out, k.ease_out.first);
  out << ' ';
  write_real(out, k.ease_out.second);
  out << "\n</eo>\n";
  put_line(out, "it", k.interpolation_type, "\n");
  out << "</ck2>\n";
  return out;
}

// Reads the current short form and the older long one; the opening tag decides, and each field is
// then matched under the names of that form. Fields may come in any order. A field missing from
// the record leaves k as it was, which matters to callers that reuse one keyframe for several
// records.
std::istream& read_keyframe(std::istream& in, container_keyframe& k) {
  std::string token;
  // Without a known opening tag k is not touched.
  if (!text::open_record(in, token, {"<ck2>", "<container_keyframe>"})) return in;
  const bool older = token == "<container_keyframe>"sv;
  const char* close_tag = older ? "</container_keyframe>" : "</ck2>";
  while (text_section::read_word(in, token) && token != close_tag) {
    if (token == (older ? "<time>"sv : "<ti>"sv)) {
      std::int64_t frames = 0;
      if (read_value(in, token, frames, older ? "</time>" : "</ti>")) k.time.from_frames(frames);
      k.changed = true;
    } else if (token == (older ? "<d_value>"sv : "<dv>"sv)) {
      read_value(in, token, k.d_value, older ? "</d_value>" : "</dv>");
      k.changed = true;
    } else if (token == (older ? "<s_value>"sv : "<sv>"sv)) {
      // Word by word: each word followed by one blank.
      const std::string_view end = older ? "</s_value>"sv : "</sv>"sv;
      // Cleared first because the words are appended and k may still hold the text of an earlier
      // record. Runs of blanks and line breaks between words come back as single blanks.
      k.s_value.clear();
      while (text_section::read_word(in, token) && token != end) k.s_value += token + ' ';
      check(token, older ? "</s_value>" : "</sv>");
      k.changed = true;
    } else if (token == (older ? "<parameter_name_i>"sv : "<pn>"sv)) {
      read_value(in, token, k.parameter_name, older ? "</parameter_name_i>" : "</pn>");
      k.changed = true;
    } else if (older && token == "<parameter_name>"sv) {
      // The older form named its parameter instead of numbering it: alpha becomes id 5. A name the
      // table does not hold becomes id 19, and an empty name leaves the id alone.
      std::string name;
      text::read_text_line(in, token, name, "</parameter_name>", std::string());
      if (!name.empty()) {
        const clip_parameter* row = find_clip_parameter(name);
        k.parameter_name = row != nullptr ? row->id : all_parameters_id;
      }
      k.changed = true;
    } else if (token == (older ? "<ease_in>"sv : "<ei>"sv)) {
      read_handle(in, token, k.ease_in, older ? "</ease_in>" : "</ei>");
      k.changed = true;
    } else if (token == (older ? "<ease_out>"sv : "<eo>"sv)) {
      read_handle(in, token, k.ease_out, older ? "</ease_out>" : "</eo>");
      k.changed = true;
    } else if (token == (older ? "<interpolation_type>"sv : "<it>"sv)) {
      read_value(in, token, k.interpolation_type, older ? "</interpolation_type>" : "</it>");
      k.changed = true;
    } else if (token == (older ? "<parameter_visible>"sv : "<pv>"sv)) {
      // The value is read and dropped, so that the known tag is not reported as an unknown word
      // below.
      bool dropped = false;
      read_value(in, token, dropped, older ? "</parameter_visible>" : "</pv>");
    } else {
      // A word the record does not know is reported; a number glued to the
      // record's closing tag is no value of it, and the tag still closes it.
      check(token, close_tag);
      if (text_section::closing_tag_in(token).tag == close_tag) {
        token = close_tag;
        break;
      }
    }
  }
  // When the loop ended because the input ran out, the token is not the closing tag, and this is
  // where that shows.
  check(token, close_tag);
  return in;
}

// ---------------------------------------------------------------- composer

std::ostream& write_layer_parameters(std::ostream& out, const layer_parameters& source) {
  out << "<layer_parameters>\n";
  put_inline(out, "id", source.id, "\n");
  put_inline(out, "blend_mode", source.blend_mode, "\n");
  put_inline_real(out, "alpha", source.alpha, "\n");
  out << "</layer_parameters>\n";
  return out;
}

// Words that match no field are passed over, and fields that are missing keep the values source
// came with.
std::istream& read_layer_parameters(std::istream& in, layer_parameters& source) {
  std::string token;
  if (!text::open_record(in, token, {"<layer_parameters>"})) return in;
  while (text_section::read_word(in, token) && token != "</layer_parameters>"sv) {
    if (token == "<id>"sv)
      read_value(in, token, source.id, "</id>");
    else if (token == "<blend_mode>"sv)
      read_value(in, token, source.blend_mode, "</blend_mode>");
    else if (token == "<alpha>"sv)
      read_value(in, token, source.alpha, "</alpha>");
  }
  check(token, "</layer_parameters>");
  return in;
}

std::ostream& write_composer(std::ostream& out, const composer& c) {
  out << "<composer>\n";
  // The number of sources goes ahead of the entries, because read_composer makes its places from
  // it before it fills them.
  out << "<source_ids_size>\n" << c.source_ids.size() << "\n</source_ids_size>\n";
  for (const layer_parameters& source : c.source_ids) {
    out << "<composer_source_iter_v2>\n";
    write_layer_parameters(out, source);
    out << "\n</composer_source_iter_v2>\n";
  }
  // Flags are written as 1 or 0 in these records.
  put_inline(out, "use_source_alpha", c.use_source_alpha ? 1 : 0, "\n");
  put_inline(out, "use_custom_resolution", c.use_custom_resolution ? 1 : 0, "\n");
  put_inline(out, "width", c.width, "\n");
  put_inline(out, "height", c.height, "\n");
  out << "</composer>\n";
  return out;
}

// The announced count sets the size of the source list, and the entries then fill the places from
// the first one on. An entry beyond the last place is not stored.
std::istream& read_composer(std::istream& in, composer& c) {
  std::string token;
  if (!text::open_record(in, token, {"<composer>"})) return in;
  // Stays -1 when the record brings no count, in which case entries fill the places c already has.
  long long announced = -1;
  std::size_t index = 0;
  while (text_section::read_word(in, token) && token != "</composer>"sv) {
    if (token == "<source_ids_size>"sv) {
      long long count = 0;
      if (!read_value(in, token, count, "</source_ids_size>")) continue;
      if (!within_cap(count, composer::max_sources, "a composer source count")) {
        // Refused: the entries that follow have no place and are skipped.
        announced = 0;
        c.source_ids.clear();
      } else {
        // Kept whole; the Clip Editor's page shows and edits the first ones only.
        if (count > composer::max_page_sources)
          log_warning.begin_message("xml") << "show text : a composer of " << count << " sources, of which the page shows "
                                           << composer::max_page_sources << log_end;
        announced = count;
        // A negative count makes an empty list.
        const std::size_t wanted = count < 0 ? 0 : static_cast<std::size_t>(count);
        // Surplus places are dropped from the front: with five present and three wanted, the first
        // two go. Missing places are appended as fillers with -1 as their first value, until an
        // entry overwrites them.
        if (c.source_ids.size() > wanted)
          c.source_ids.erase(c.source_ids.begin(),
                             c.source_ids.begin() + static_cast<std::ptrdiff_t>(c.source_ids.size() - wanted));
        while (c.source_ids.size() < wanted) c.source_ids.push_back({-1, 1, 1.0});
      }
    } else if (token == "<composer_source_iter_v2>"sv) {
      // When no place is left, the words of the entry match no composer tag and the loop passes
      // over them.
      if (index < c.source_ids.size()) read_layer_parameters(in, c.source_ids[index++]);
      read_check(in, token, "</composer_source_iter_v2>");
    } else if (token == "<composer_source_iter>"sv) {
      // The older entry holds just an id, so the place keeps its blend mode and alpha. The index
      // moves on even when the id does not parse, which keeps later entries in their own places.
      if (index < c.source_ids.size()) {
        int id = -1;
        if (text_section::read_number(in, id)) c.source_ids[index].id = id;
        ++index;
      }
      read_check(in, token, "</composer_source_iter>");
    } else if (token == "<use_source_alpha>"sv) {
      read_value(in, token, c.use_source_alpha, "</use_source_alpha>");
    } else if (token == "<use_custom_resolution>"sv) {
      read_value(in, token, c.use_custom_resolution, "</use_custom_resolution>");
    } else if (token == "<width>"sv) {
      read_value(in, token, c.width, "</width>");
    } else if (token == "<height>"sv) {
      read_value(in, token, c.height, "</height>");
    }
  }
  // Compares the number of entries placed with the number announced.
  text::check_count(static_cast<long long>(index), announced, "iter == source_ids_size");
  check(token, "</composer>");
  return in;
}

// ---------------------------------------------------------------- clip state

namespace {

void write_fxts(std::ostream& out, const graph_link& link) {
  out << "<fxts>\n";
  out << "<fxtid>\n" << link.fxtid << "\n</fxtid>\n<fxtsrcs>\n";
  // Pairs are written as a key, a blank and a value inside one tag, the layout read_pair takes
  // apart.
  for (const auto& [key, value] : link.fxtsrcs) out << "<fxtsrc_iter>\n" << key << ' ' << value << "</fxtsrc_iter>\n";
  out << "\n</fxtsrcs>\n<unlinked_sources>\n";
  for (const std::int64_t source : link.unlinked_sources)
    out << "<unlinked_source>\n" << source << "\n</unlinked_source>\n";
  out << "\n</unlinked_sources>\n\n</fxts>\n";
}

// A pair whose key or value does not parse is still stored, with -1 in its place, and when a key
// appears twice the later pair wins.
void read_fxts(std::istream& in, graph_link& link) {
  std::string token;
  if (!text::open_record(in, token, {"<fxts>"})) return;
  // Sources from before are removed even if the record brings none, whereas the unlinked sources
  // are cleared just when their own block appears.
  link.fxtsrcs.clear();
  while (text_section::read_word(in, token) && token != "</fxts>"sv) {
    if (token == "<fxtid>"sv) {
      read_value(in, token, link.fxtid, "</fxtid>");
    } else if (token == "<fxtsrcs>"sv) {
      while (text_section::read_word(in, token) && token != "</fxtsrcs>"sv) {
        // Words other than an entry's opening tag are skipped, so stray text between entries does
        // no harm to the pairs.
        if (token != "<fxtsrc_iter>"sv) continue;
        int key = -1;
        int value = -1;
        read_pair(in, key, value);
        link.fxtsrcs[key] = value;
        read_check(in, token, "</fxtsrc_iter>");
      }
      check(token, "</fxtsrcs>");
    } else if (token == "<unlinked_sources>"sv) {
      link.unlinked_sources.clear();
      while (text_section::read_word(in, token) && token != "</unlinked_sources>"sv) {
        if (token != "<unlinked_source>"sv) continue;
        int source = -1;
        // A source that does not parse goes in as -1, and the stream is cleared so that the
        // following entries can still be read.
        if (!text_section::read_number(in, source)) {
          source = -1;
          in.clear();
        }
        link.unlinked_sources.insert(source);
        read_check(in, token, "</unlinked_source>");
      }
      check(token, "</unlinked_sources>");
    }
  }
  check(token, "</fxts>");
}

void write_pss(std::ostream& out, const particle_system_state& p) {
  out << "<pss>\n<psid>\n" << p.psid << "\n</psid>\n<vcid>\n" << p.vcid << "\n</vcid>\n";
  for (const auto& [key, value] : p.tsid) out << "<tsid>\n" << key << ' ' << value << "\n</tsid>\n";
  for (const auto& [key, value] : p.prim_src_id) out << "<prim_src_id>\n" << key << ' ' << value << "\n</prim_src_id>\n";
  out << "\n</pss>\n";
}

void read_pss(std::istream& in, particle_system_state& p) {
  std::string token;
  if (!text::open_record(in, token, {"<pss>"})) return;
  // Both maps are emptied up front because their entries stand directly in the record, with no
  // enclosing block whose start could clear them.
  p.tsid.clear();
  p.prim_src_id.clear();
  while (text_section::read_word(in, token) && token != "</pss>"sv) {
    if (token == "<psid>"sv) {
      read_value(in, token, p.psid, "</psid>");
    } else if (token == "<vcid>"sv) {
      read_value(in, token, p.vcid, "</vcid>");
    } else if (token == "<tsid>"sv || token == "<prim_src_id>"sv) {
      // Remembered here because read_check overwrites the token, and the choice is needed again
      // for the closing tag.
      const bool tsid = token == "<tsid>"sv;
      int key = -1;
      int value = -1;
      read_pair(in, key, value);
      (tsid ? p.tsid : p.prim_src_id)[key] = value;
      read_check(in, token, tsid ? "</tsid>" : "</prim_src_id>");
    }
  }
  check(token, "</pss>");
}

void write_ats(std::ostream& out, const ats_state& a) {
  out << "<ats>\n";
  text::write_line_real(out, "ab", a.ab);
  text::write_line_real(out, "ac", a.ac);
  text::write_line_real(out, "ag", a.ag);
  text::write_line(out, "lsi", a.lsi);
  text::write_line(out, "da", a.da);
  text::write_line(out, "afi", a.afi);
  text::write_line(out, "aiv", a.aiv);
  text::write_line(out, "sa", a.sa);
  out << "\n</ats>\n";
}

// Each field is matched by its tag, so the order does not matter and a missing field keeps its
// value. A field added to write_ats needs a branch here, or it is passed over on reading.
void read_ats(std::istream& in, ats_state& a) {
  std::string token;
  if (!text::open_record(in, token, {"<ats>"})) return;
  while (text_section::read_word(in, token) && token != "</ats>"sv) {
    if (token == "<ab>"sv)
      read_value(in, token, a.ab, "</ab>");
    else if (token == "<ac>"sv)
      read_value(in, token, a.ac, "</ac>");
    else if (token == "<ag>"sv)
      read_value(in, token, a.ag, "</ag>");
    else if (token == "<lsi>"sv)
      read_value(in, token, a.lsi, "</lsi>");
    else if (token == "<da>"sv)
      read_value(in, token, a.da, "</da>");
    else if (token == "<afi>"sv)
      read_value(in, token, a.afi, "</afi>");
    else if (token == "<aiv>"sv)
      read_value(in, token, a.aiv, "</aiv>");
    else if (token == "<sa>"sv)
      read_value(in, token, a.sa, "</sa>");
  }
  check(token, "</ats>");
}

// The record is written even without a colour correction, as an empty pair of tags, so the wrapper
// in write_state has the same shape in both cases.
void write_ccs(std::ostream& out, const container_state& state) {
  out << "<ccs>\n";
  if (state.ccs) {
    out << "<ccd>\n";
    color_correction::write(out, *state.ccs);
    out << "\n</ccd>\n";
  }
  out << "\n</ccs>\n";
}

void read_ccs(std::istream& in, container_state& state) {
  std::string token;
  if (!text::open_record(in, token, {"<ccs>"})) return;
  while (text_section::read_word(in, token) && token != "</ccs>"sv) {
    if (token != "<ccd>"sv) continue;
    // The correction is read into an object that has to exist already; this function does not
    // create one. Without it the words of the block are passed over.
    if (state.ccs) color_correction::read(in, *state.ccs);
    read_check(in, token, "</ccd>");
  }
  check(token, "</ccs>");
}

void write_com_st(std::ostream& out, const com_st& c) {
  out << "<com_st>\n";
  text::write_line(out, "id", c.id);
  text::write_line(out, "custom", c.custom);
  text::write_line(out, "w", c.w);
  text::write_line(out, "h", c.h);
  text::write_line(out, "region", c.region);
  text::write_line(out, "tc_id", c.tc_id);
  text::write_line(out, "tc_enable", c.tc_enable);
  out << "\n</com_st>\n";
}

// Like read_ats, a lookup by tag: unknown words are skipped and absent fields stay as they were.
void read_com_st(std::istream& in, com_st& c) {
  std::string token;
  if (!text::open_record(in, token, {"<com_st>"})) return;
  while (text_section::read_word(in, token) && token != "</com_st>"sv) {
    if (token == "<id>"sv)
      read_value(in, token, c.id, "</id>");
    else if (token == "<custom>"sv)
      read_value(in, token, c.custom, "</custom>");
    else if (token == "<w>"sv)
      read_value(in, token, c.w, "</w>");
    else if (token == "<h>"sv)
      read_value(in, token, c.h, "</h>");
    else if (token == "<region>"sv)
      read_value(in, token, c.region, "</region>");
    else if (token == "<tc_id>"sv)
      read_value(in, token, c.tc_id, "</tc_id>");
    else if (token == "<tc_enable>"sv)
      read_value(in, token, c.tc_enable, "</tc_enable>");
  }
  check(token, "</com_st>");
}

void write_ap_st(std::ostream& out, const ap_st& a) {
  out << "<ap_st>\n";
  text::write_line(out, "auto_chan", a.auto_chan);
  text::write_line(out, "device_idx", a.device_idx);
  for (const auto& [key, value] : a.map_it) out << "<map_it>\n" << key << ' ' << value << "\n</map_it>\n";
  out << "\n</ap_st>\n";
}

void read_ap_st(std::istream& in, ap_st& a) {
  std::string token;
  if (!text::open_record(in, token, {"<ap_st>"})) return;
  // Emptied before reading, so entries of an earlier state do not mix with those of the record.
  a.map_it.clear();
  while (text_section::read_word(in, token) && token != "</ap_st>"sv) {
    if (token == "<auto_chan>"sv) {
      read_value(in, token, a.auto_chan, "</auto_chan>");
    } else if (token == "<device_idx>"sv) {
      read_value(in, token, a.device_idx, "</device_idx>");
    } else if (token == "<map_it>"sv) {
      int key = -1;
      int value = -1;
      read_pair(in, key, value);
      a.map_it[key] = value;
      read_check(in, token, "</map_it>");
    }
  }
  check(token, "</ap_st>");
}

void write_s_st(std::ostream& out, const shadow_state& s) {
  out << "<s_st>\n";
  text::write_line(out, "s_id", s.s_id);
  out << "<s_se>\n";
  shadow::shadow_engine::write(out, s.s_se);
  out << "\n</s_se>\n\n</s_st>\n";
}

// The part inside the s_se tag is left to the shadow engine, which reads its own record; the
// closing tag of the wrapper is taken here afterwards.
void read_s_st(std::istream& in, shadow_state& s) {
  std::string token;
  if (!text::open_record(in, token, {"<s_st>"})) return;
  while (text_section::read_word(in, token) && token != "</s_st>"sv) {
    if (token == "<s_id>"sv) {
      read_value(in, token, s.s_id, "</s_id>");
    } else if (token == "<s_se>"sv) {
      shadow::shadow_engine::read(in, s.s_se);
      read_check(in, token, "</s_se>");
    }
  }
  check(token, "</s_st>");
}

void write_fxs(std::ostream& out, const container_state& state) {
  // The tag is written twice on purpose: the outer pair is the field of the clip state, the inner
  // one the record that read_fxs opens. For the blocks that follow, write_state writes the outer
  // pair itself.
  out << "\n<fxs>\n<fxs>\n";
  if (state.fxs) {
    out << "<stack_fx>\n";
    state.fxs->write(out);
    out << "\n</stack_fx>\n";
  }
  out << "\n</fxs>\n\n</fxs>\n";
}

void read_fxs(std::istream& in, container_state& state) {
  std::string token;
  if (!text::open_record(in, token, {"<fxs>"})) return;
  // The old stack goes first, so a record without a stack leaves the state with none.
  state.fxs.reset();
  while (text_section::read_word(in, token) && token != "</fxs>"sv) {
    if (token != "<stack_fx>"sv) continue;
    // Inside the wrapper the stack reads its own record.
    auto stack = make_stack_fx(false);
    stack->read(in);
    // The stack is put in place after it has been read. If the record held more than one, the last
    // would stay.
    state.fxs = std::move(stack);
    read_check(in, token, "</stack_fx>");
  }
  check(token, "</fxs>");
}

// The older curve block: point counts and points of up to four curves.
void read_older_curves(std::istream& in, color_curves& local) {
  // The curves are collected in a separate object, and read_state decides at the end of its record
  // whether they are used.
  std::string token;
  if (!text::open_record(in, token, {"<cccs>"})) return;
  for (auto& curve : local.curves) curve.clear();
  while (text_section::read_word(in, token) && token != "</cccs>"sv) {
    if (token != "<ctrl_pts>"sv) continue;
    // The token holds a point count at the start of each turn. In the sequence 2 0 0 1 1 3 the
    // first curve gets the points (0, 0) and (1, 1), and 3 is the count of the next curve.
    text_section::read_word(in, token);
    std::size_t done = 0;
    while (in && token != "</ctrl_pts>"sv && done < local.curves.size()) {
      long long count = 0;
      std::istringstream number(token);
      if (!(number >> count)) break;
      // A refused count ends the block, since without it the place of the next count is not known.
      if (!within_cap(count, container_state::max_curve_points, "a colour curve point count")) break;
      auto& curve = local.curves[done++];
      for (long long i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        if (!text_section::extract_all(in, x, y)) break;
        curve.emplace_back(x, y);
      }
      text_section::read_word(in, token);
    }
    check(token, "</ctrl_pts>");
  }
  check(token, "</cccs>");
  // The points were changed directly, so the flag has to be worked out again from them.
  local.update_identity_flag();
}

// Tags of the older `<container_state>` form and their `<cs2>` names.
struct older_tag {
  // The table is searched both ways: by the older name to translate a tag, and by the current name
  // to recognise a tag of the current form. A field listed here still needs its branch in
  // read_state.
  std::string_view older;
  std::string_view current;
};
constexpr std::array<older_tag, 21> older_state_tags{{
    {"media_mode", "mm"},
    {"preload", "pt"},
    {"cmix", "cd"},
    {"auto_scroll", "ad"},
    {"fade_in", "fi"},
    {"fade_out", "fo"},
    {"media_name", "mn"},
    {"file_extension", "fe"},
    {"fx_src_1", "fs1"},
    {"fx_src_2", "fs2"},
    {"cue_id", "ci"},
    {"sequence_id", "si"},
    {"input_id", "ii"},
    {"vri", "vri"},
    {"vrs", "vrs"},
    {"vra", "vra"},
    {"offset_start", "os"},
    {"offset_end", "oe"},
    {"hostname", "ho"},
    {"password", "pa"},
    {"proxy_draw_only_in_composer", "pd"},
}};

// Fields and blocks of `<cs2>` only.
constexpr std::array<std::string_view, 14> current_only_tags{
    {"mn2", "mlp", "pname", "cc_v2", "fxs", "fxts", "pss", "cats", "cccs", "ccccs", "comst", "apst", "sss", "lip"}};

}  // namespace

// The kind is written first, so that read_state calls set_kind before it fills in the fields that
// follow.
std::ostream& write_state(std::ostream& out, const container_state& s) {
  out << "<cs2>\n";
  put_inline(out, "mm", s.mm, " ");
  put_inline_real(out, "pt", s.pt, " ");
  put_inline_real(out, "cd", s.cd, " ");
  put_inline_real(out, "ad", s.ad, " ");
  out << ' ';
  put_inline_real(out, "fi", s.fi, " ");
  out << ' ';
  put_inline_real(out, "fo", s.fo, " ");
  // Free text is escaped, so a name containing angle brackets cannot be taken for a tag when it is
  // read back.
  out << "\n<mn2>\n" << xml_utils::escape_text(s.mn2) << "\n</mn2>\n";
  put_line(out, "fe", xml_utils::escape_text(s.fe), "\n");
  put_inline(out, "fs1", s.fs1, " ");
  out << ' ';
  put_inline(out, "fs2", s.fs2, " ");
  out << ' ';
  put_inline(out, "ci", s.ci, " ");
  out << ' ';
  put_inline(out, "si", s.si, " ");
  out << ' ';
  put_inline(out, "ii", s.ii, " ");
  put_line(out, "vri", s.vri, " ");
  put_line(out, "vrs", s.vrs ? 1 : 0, " ");
  out << "\n<vra>\n";
  write_real(out, s.vra);
  out << "\n</vra>  <os> ";
  // The media in and out points are written in the time type's own text form and not as frame
  // numbers, unlike a clip's start and duration.
  timing::time::write(out, s.os);
  out << " </os>  <oe> ";
  timing::time::write(out, s.oe);
  out << " </oe> ";
  put_line(out, "ho", xml_utils::escape_text(s.ho), "\n");
  put_line(out, "pa", xml_utils::escape_text(s.pa), "\n");
  out << ' ';
  put_inline(out, "pd", s.pd ? 1 : 0, " ");
  out << ' ';
  put_inline(out, "mlp", s.mlp ? 1 : 0, " ");
  out << "\n<pname>\n" << xml_utils::escape_text(s.pname) << "\n</pname>\n";
  out << "\n<cc_v2>\n";
  write_real(out, s.cc_v2.r);
  out << ' ';
  write_real(out, s.cc_v2.g);
  out << ' ';
  write_real(out, s.cc_v2.b);
  out << "\n</cc_v2>\n";
  // This call writes its outer tags itself; the blocks below get theirs from the surrounding
  // lines.
  write_fxs(out, s);
  out << "\n<fxts>\n";
  write_fxts(out, s.fxts);
  out << "\n</fxts>\n\n<pss>\n";
  write_pss(out, s.pss);
  out << "\n</pss>\n\n<cats>\n";
  write_ats(out, s.cats);
  out << "\n</cats>\n\n<cccs>\n";
  write_ccs(out, s);
  out << "\n</cccs>\n\n<comst>\n";
  write_com_st(out, s.comst);
  out << "\n</comst>\n\n<apst>\n";
  write_ap_st(out, s.apst);
  out << "\n</apst>\n\n<sss>\n";
  write_s_st(out, s.sss);
  out << "\n</sss>\n";
  put_line(out, "lip", s.lip ? 1 : 0, "\n");
  put_line(out, "lop", s.lop ? 1 : 0, "\n");
  out << "\n</cs2>\n";
  return out;
}

// Both forms run through one chain of branches: an older tag is first translated to its current
// name. Unknown tags are skipped, and apart from the out point, which is reset first, most plain
// fields missing from the record keep the value s came with.
std::istream& read_state(std::istream& in, container_state& s) {
  std::string token;
  if (!text::open_record(in, token, {"<cs2>", "<container_state>"})) return in;
  const bool older = token == "<container_state>"sv;
  const char* record_close = older ? "</container_state>" : "</cs2>";
  // Reset so that a record without an out point does not keep the one from before.
  s.oe = timing::time();
  color_curves local;
  bool mn2_read = false;
  bool cccs_read = false;
  while (text_section::read_word(in, token) && token != record_close) {
    // Lets through just words that look like an opening tag. Loose values, and closing tags that a
    // branch did not take, fall out here.
    if (token.size() < 3 || token.front() != '<' || token[1] == '/' || token.back() != '>') continue;
    const std::string_view written = std::string_view(token).substr(1, token.size() - 2);
    std::string_view tag = written;
    if (older) {
      const auto found = std::find_if(older_state_tags.begin(), older_state_tags.end(),
                                      [&](const older_tag& t) { return t.older == written; });
      if (found == older_state_tags.end()) continue;
      tag = found->current;
    } else if (std::find(current_only_tags.begin(), current_only_tags.end(), tag) == current_only_tags.end()) {
      const auto found = std::find_if(older_state_tags.begin(), older_state_tags.end(),
                                      [&](const older_tag& t) { return t.current == written; });
      // The tag lop stands in neither table and is let through by name.
      if (found == older_state_tags.end() && tag != "lop"sv) continue;
    }
    // Built from the name as written, not the translated one: an older file_extension field is
    // handled as fe but closes under its old name. The string has to live as long as the pointer
    // taken from it, to the end of this turn.
    const std::string close_text = "</" + std::string(written) + ">";
    const char* close = close_text.c_str();
    if (tag == "mm"sv) {
      std::int32_t kind = s.mm;
      // Goes through set_kind and not a plain assignment, and just when the number parsed, so a
      // damaged value leaves the kind alone.
      if (read_value(in, token, kind, close)) s.set_kind(kind);
    } else if (tag == "pt"sv) {
      read_value(in, token, s.pt, close);
    } else if (tag == "cd"sv) {
      read_value(in, token, s.cd, close);
    } else if (tag == "ad"sv) {
      read_value(in, token, s.ad, close);
    } else if (tag == "fi"sv) {
      read_value(in, token, s.fi, close);
    } else if (tag == "fo"sv) {
      read_value(in, token, s.fo, close);
    } else if (tag == "mn"sv) {
      std::string name;
      text::read_text_line(in, token, name, close, std::string());
      s.set_media_name(name);
    } else if (tag == "mn2"sv) {
      s.set_media_name(string_utils::read_escaped_text(in, close_text));
      // The text was read up to its closing tag without going through the token, which is set by
      // hand to match.
      token = close_text;
      mn2_read = true;
    } else if (tag == "pname"sv) {
      s.pname = string_utils::read_escaped_text(in, close_text);
      token = close_text;
    } else if (tag == "fe"sv) {
      text::read_text_line(in, token, s.fe, close, std::string());
    } else if (tag == "fs1"sv) {
      read_value(in, token, s.fs1, close);
    } else if (tag == "fs2"sv) {
      read_value(in, token, s.fs2, close);
      // A negative second source falls back to the first: with fs1 at 4 and fs2 at -1 both become
      // 4. This needs fs1 to come earlier in the record, as write_state puts it.
      if (s.fs2 < 0) s.fs2 = s.fs1;
    } else if (tag == "ci"sv) {
      read_value(in, token, s.ci, close);
    } else if (tag == "si"sv) {
      read_value(in, token, s.si, close);
    } else if (tag == "ii"sv) {
      read_value(in, token, s.ii, close);
    } else if (tag == "vri"sv) {
      read_value(in, token, s.vri, close);
    } else if (tag == "vrs"sv) {
      read_value(in, token, s.vrs, close);
    } else if (tag == "vra"sv) {
      read_value(in, token, s.vra, close);
    } else if (tag == "os"sv) {
      text::read_time(in, token, s.os, close);
    } else if (tag == "oe"sv) {
      text::read_time(in, token, s.oe, close);
    } else if (tag == "ho"sv) {
      text::read_text_line(in, token, s.ho, close, std::string());
    } else if (tag == "pa"sv) {
      text::read_text_line(in, token, s.pa, close, std::string());
    } else if (tag == "pd"sv) {
      read_value(in, token, s.pd, close);
    } else if (tag == "mlp"sv) {
      read_value(in, token, s.mlp, close);
    } else if (tag == "lip"sv) {
      read_value(in, token, s.lip, close);
    } else if (tag == "lop"sv) {
      read_value(in, token, s.lop, close);
    } else if (tag == "cc_v2"sv) {
      double r = 0.0;
      double g = 0.0;
      double b = 0.0;
      // The colour changes as a whole; if one of the three numbers is missing, the old colour
      // stays.
      if (text_section::extract_all(in, r, g, b)) {
        s.cc_v2.r = r;
        s.cc_v2.g = g;
        s.cc_v2.b = b;
      }
      read_check(in, token, close);
    } else if (tag == "fxs"sv) {
      // The outer tag has been taken by this loop, read_fxs takes the inner record, and read_check
      // then takes the outer closing tag. The other nested blocks below follow the same pattern.
      read_fxs(in, s);
      read_check(in, token, close);
    } else if (tag == "fxts"sv) {
      read_fxts(in, s.fxts);
      read_check(in, token, close);
    } else if (tag == "pss"sv) {
      read_pss(in, s.pss);
      read_check(in, token, close);
    } else if (tag == "cats"sv) {
      read_ats(in, s.cats);
      read_check(in, token, close);
    } else if (tag == "cccs"sv) {
      read_ccs(in, s);
      read_check(in, token, close);
      cccs_read = true;
    } else if (tag == "ccccs"sv) {
      // The points go into local and not into the state, because the record may also bring a
      // current block that takes precedence. The outer closing tag is dropped by the tag test at
      // the top of the loop.
      read_older_curves(in, local);
    } else if (tag == "comst"sv) {
      read_com_st(in, s.comst);
      read_check(in, token, close);
    } else if (tag == "apst"sv) {
      read_ap_st(in, s.apst);
      read_check(in, token, close);
    } else if (tag == "sss"sv) {
      read_s_st(in, s.sss);
      read_check(in, token, close);
    }
  }
  check(token, record_close);
  if (!older && !cccs_read && s.ccs) {
    // Without its own block the correction takes the older curves, or the identity.
    s.ccs->curves = local;
    s.ccs->curves.update_identity_flag();
  }
  // A media name from the older name field without a dot gets the extension: intro becomes
  // intro.vci, while intro.mov stays. This waits until after the loop because it needs both the
  // kind and the name.
  if (!mn2_read && s.mm == clip_kind_media && s.mn2.find('.') == std::string::npos) s.set_media_name(s.mn2 + ".vci");
  return in;
}

// ---------------------------------------------------------------- clip

std::ostream& write_container(std::ostream& out, const layer_container& clip) {
  // Reals keep 12 significant digits from the first one on (the colour comes
  // before the keyframes), also in a stream that holds this clip alone.
  out.precision(12);
  out << "<lc_v4>\n";
  // Start and duration are stored as whole frames, which read_container turns back into times.
  put_inline(out, "ti", clip.start.to_frames(), " ");
  put_inline(out, "du", clip.duration.to_frames(), " ");
  out << "\n<cs>\n";
  // The state goes ahead of the keyframes, because the reader rebuilds the parameters of the
  // clip's kind from it before it takes them in.
  write_state(out, clip.state);
  out << "\n</cs>\n";
  put_line(out, "na", xml_utils::escape_text(clip.name), "\n");
  put_line(out, "id", clip.id, "\n");
  put_line(out, "se", clip.selected ? 1 : 0, "\n");
  out << "<kl>\n";
  // Default keyframes come before the list keyframes and the enabled ids, both of which refer to a
  // parameter's default entry when they are read.
  for (const auto& [parameter, entry] : clip.default_keyframes) {
    out << "<dk>\n";
    write_keyframe(out, entry.default_keyframe);
    out << "\n</dk>\n";
  }
  for (const auto& [parameter, list] : clip.keyframe_lists)
    for (const auto& keyframe : list) {
      out << "<ki>\n";
      write_keyframe(out, *keyframe);
      out << "\n</ki>\n";
    }
  // Names the parameters whose keyframes are switched on. It comes last in the block because
  // switching one on finds nothing unless its default entry exists.
  out << "<epn>\n";
  for (const auto& [parameter, entry] : clip.default_keyframes)
    if (entry.keyframes_enabled) out << "<pn> " << parameter << " </pn>\n";
  out << "\n</epn>\n";
  out << "</kl>\n";
  out << "<co>\n";
  write_composer(out, clip.composer_);
  out << "</co>\n";
  out << "</lc_v4>\n";
  return out;
}

namespace {

// The forms of a clip record from oldest to newest. The last two share their tags and rules and
// are called current below; they differ in the closing tag checked and in the colour correction,
// which is converted for all forms but lc_v4.
enum class clip_form { oldest, lc2, lc_v3, lc_v4 };

// An effect's text kept in a default keyframe of parameter 6 by older shows.
void import_effect_text(layer_container& clip, const container_keyframe& keyframe, bool applied, clip_form form) {
  // The text is expected to be kept apart from the keyframes, so set_keyframe should have returned
  // null for it.
  text::expect(!applied, "new_ck == 0 (layer_container operator << : Should not be able to add a fx_parameters keyframe.)");
  container_state& state = clip.state;
  std::istringstream effect_text(keyframe.s_value);
  // Here the text describes a whole stack and is read into the stack the state already has.
  // Without one it is dropped.
  if (state.mn2 == "stack fx") {
    if (media::fx::stack_fx* stack = stack_of(state)) {
      stack->read(effect_text);
      clip.add_stack_fx_keyframes();
    }
    return;
  }
  if (form == clip_form::lc_v3 || form == clip_form::lc_v4) {
    text::expect(false, "0 (an effect text in a clip that plays no effect stack)");
    return;
  }
  // The media name of an older effect clip is the name of its one effect.
  const std::string fx_name = state.mn2;
  state.set_media_name("stack fx");
  // The stack is looked up after the media name has changed. The text is read into the new effect
  // first, and the keyframes for its parameters are added afterwards.
  if (media::fx::stack_fx* stack = stack_of(state))
    if (media::fx::stack_fx::entry* added = stack->add_fx(fx_name)) {
      added->fx->read(effect_text);
      clip.add_stack_fx_keyframes();
    }
}

void read_keyframe_entry(std::istream& in, std::string& token, layer_container& clip, container_keyframe& working,
                         clip_form form, bool list_entry, const char* close_tag) {
  // The same working keyframe serves all entries of the block, so a field missing from this record
  // keeps the value of the entry before it.
  read_keyframe(in, working);
  const bool current = form == clip_form::lc_v3 || form == clip_form::lc_v4;
  if (working.parameter_name >= older_fx_first_id && working.parameter_name <= older_fx_last_id) {
    if (current) {
      text::expect(false, "0 (an effect parameter id of an older show in a current clip record)");
    } else {
      // An older id of 25 becomes 525. This has to happen before set_keyframe files the keyframe
      // under its parameter.
      working.parameter_name += older_fx_shift;
      working.changed = true;
    }
  }
  container_keyframe* applied = clip.set_keyframe(working);
  // Older records have no list of enabled parameters, so a keyframe in a list is itself the sign
  // that its parameter is keyframed. Its interpolation comes from the parameter's default
  // keyframe.
  if (list_entry && !current && applied != nullptr) {
    clip.set_keyframes_enabled(applied->parameter_name, true);
    const auto entry = clip.default_keyframes.find(applied->parameter_name);
    if (text::expect(entry != clip.default_keyframes.end(), "dkf != 0")) {
      applied->interpolation_type = entry->second.default_keyframe.interpolation_type;
      applied->changed = true;
    }
  }
  // The text of an effect is looked for in default entries of parameter 6, and an empty text is
  // ignored.
  if (!list_entry && working.parameter_name == fx_parameters_id && !working.s_value.empty())
    import_effect_text(clip, working, applied != nullptr, form);
  read_check(in, token, close_tag);
}

void read_enabled_parameters(std::istream& in, std::string& token, layer_container& clip) {
  // All are switched off first, so that afterwards just the ids listed in the record are on.
  for (auto& [parameter, entry] : clip.default_keyframes) entry.keyframes_enabled = false;
  while (text_section::read_word(in, token) && token != "</epn>"sv) {
    if (token != "<pn>"sv) continue;
    std::int64_t parameter = all_parameters_id;
    if (read_value(in, token, parameter, "</pn>")) clip.set_keyframes_enabled(parameter, true);
  }
  check(token, "</epn>");
}

void read_keyframe_block(std::istream& in, std::string& token, layer_container& clip, clip_form form) {
  // Keyframes the clip had before are removed, so those of the record do not mix with them.
  clip.clear_keyframes(all_parameters_id);
  container_keyframe working;
  const bool oldest = form == clip_form::oldest;
  const bool current = form == clip_form::lc_v3 || form == clip_form::lc_v4;
  // Both closing tags end the loop whichever form is being read; the check after it compares the
  // one found with the one expected.
  while (text_section::read_word(in, token) && token != "</kl>"sv && token != "</container_keyframes_list>"sv) {
    if (token == (oldest ? "<default_container_keyframes_list_iter>"sv : "<dk>"sv))
      read_keyframe_entry(in, token, clip, working, form, false,
                          oldest ? "</default_container_keyframes_list_iter>" : "</dk>");
    else if (token == (oldest ? "<container_keyframes_list_iter>"sv : "<ki>"sv))
      read_keyframe_entry(in, token, clip, working, form, true,
                          oldest ? "</container_keyframes_list_iter>" : "</ki>");
    else if (current && token == "<epn>"sv)
      read_enabled_parameters(in, token, clip);
  }
  check(token, oldest ? "</container_keyframes_list>" : "</kl>");
}

}  // namespace

// The opening tag settles the form, and with it the tag names and the conversions for older shows.
// The state has to come before the keyframes in the record, since the parameters for the clip's
// kind are rebuilt from it. Input that does not open with a known tag leaves the clip untouched.
std::istream& read_container(std::istream& in, layer_container& clip) {
  std::string token;
  if (!text::open_record(in, token, {"<layer_container>", "<layer_keyframe>", "<lc2>", "<lc_v3>", "<lc_v4>"}))
    return in;
  const clip_form form = token == "<lc_v4>"sv   ? clip_form::lc_v4
                         : token == "<lc_v3>"sv ? clip_form::lc_v3
                         : token == "<lc2>"sv   ? clip_form::lc2
                                                : clip_form::oldest;
  const bool oldest = form == clip_form::oldest;
  const bool current = form == clip_form::lc_v3 || form == clip_form::lc_v4;
  auto ends_record = [&](const std::string& t) {
    switch (form) {
      case clip_form::oldest: return t == "</layer_container>"sv || t == "</layer_keyframe>"sv;
      case clip_form::lc2: return t == "</lc2>"sv;
      // Either current closing tag ends the record, so a mismatched one does not make the reader
      // run on into the next clip; the check further down tells the two apart.
      default: return t == "</lc_v3>"sv || t == "</lc_v4>"sv;
    }
  };
  while (text_section::read_word(in, token) && !ends_record(token)) {
    if (token == (oldest ? "<time>"sv : "<ti>"sv) || token == (oldest ? "<duration>"sv : "<du>"sv)) {
      // Worked out before read_value, which overwrites the token.
      const bool start = token == (oldest ? "<time>"sv : "<ti>"sv);
      const char* close = oldest ? (start ? "</time>" : "</duration>") : (start ? "</ti>" : "</du>");
      std::int64_t frames = 0;
      if (read_value(in, token, frames, close)) (start ? clip.start : clip.duration).from_frames(frames);
    } else if (token == (oldest ? "<container_state>"sv : "<cs>"sv)) {
      read_state(in, clip.state);
      read_check(in, token, oldest ? "</container_state>" : "</cs>");
      // The kind may have changed with the state, so its parameters are set up anew before the
      // keyframe block is read.
      clip.rebuild_kind_parameters();
    } else if (token == (oldest ? "<name>"sv : "<na>"sv)) {
      clip.name.clear();
      text::read_text_line(in, token, clip.name, oldest ? "</name>" : "</na>", std::string());
    } else if (token == "<id>"sv) {
      read_value(in, token, clip.id, "</id>");
    } else if (current && token == "<se>"sv) {
      // Older forms do not read a selection, and the clip keeps the flag it had.
      read_value(in, token, clip.selected, "</se>");
    } else if (token == (oldest ? "<container_keyframes_list>"sv : "<kl>"sv)) {
      read_keyframe_block(in, token, clip, form);
    } else if (token == (oldest ? "<container_composer>"sv : "<co>"sv)) {
      read_composer(in, clip.composer_);
      read_check(in, token, oldest ? "</container_composer>" : "</co>");
    }
  }
  switch (form) {
    case clip_form::oldest:
      text::expect(ends_record(token),
                   "token == ::std::string( \"</layer_container>\" ) || token == ::std::string( \"</layer_keyframe>\" )");
      break;
    case clip_form::lc2: check(token, "</lc2>"); break;
    case clip_form::lc_v3: check(token, "</lc_v3>"); break;
    case clip_form::lc_v4: check(token, "</lc_v4>"); break;
  }
  // Runs after the whole record, because it needs both the correction held by the state and the
  // default values read from the keyframes.
  if (form != clip_form::lc_v4 && clip.state.ccs) {
    // Older shows kept the colour correction as keyframed clip parameters.
    color_correction& cc = *clip.state.ccs;
    cc.brightness = clip.get_default_value(126);
    // The parameter is neutral at 1 and the correction at 0, so 1.2 becomes 0.2 and the default of
    // 1 becomes 0.
    cc.contrast = clip.get_default_value(127) - 1.0;
    // Older shows had one gamma for all colours, which is given to the three channels alike.
    cc.gamma_r = cc.gamma_g = cc.gamma_b = clip.get_default_value(128);
    cc.hue = clip.get_default_value(129);
    cc.gain_r = clip.get_default_value(131);
    cc.gain_g = clip.get_default_value(132);
    cc.gain_b = clip.get_default_value(133);
  }
  // Done last because write_container puts the id after the state, so it is not known while the
  // state is being read.
  clip.state.set_id(clip.id);
  return in;
}

// The stream operators hand over to the functions above, so a clip written with one can be read
// back with the other.
std::ostream& operator<<(std::ostream& out, const layer_container& clip) { return write_container(out, clip); }
std::istream& operator>>(std::istream& in, layer_container& clip) { return read_container(in, clip); }

}  // namespace oxel::show
