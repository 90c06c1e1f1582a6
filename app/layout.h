// The template layout: where each piece of a skin lies in the template and
// the file it is saved as. The order is the order of cutting and saving.
#pragma once

#include <array>
#include <cstdint>

namespace dravex {

// The table fills these fields by position, so their order is part of its format: {"btn_back",
// 282, 779, 42, 20} is a rectangle 42 wide and 20 high at column 282, row 779. The four numbers
// share one type, so a swapped pair still compiles and cuts other pixels. CutSkin passes the
// fields one by one to CutRegion, which builds the path from Name; two entries with one Name would
// write the same file, the later replacing the earlier. Rectangles may overlap or coincide:
// btn_resize and dialog_resize are both 13 x 13 at (321, 641).
struct LayoutEntry {
  // Output path relative to the skin folder, without ".bmp"; the backslash
  // separates the subfolder.
  const char* Name;
  // Leftmost column of the piece, counted from 0. CopyRegion turns it into a byte offset of X * 3
  // within a 24-bit row, so column 446 starts at byte 1338. The piece covers columns X to X +
  // Width - 1, and SpanInside demands X >= 0 and X + Width no greater than the template's width,
  // adding in 64 bits so that the sum cannot wrap. The esc_ pieces ending in c reach furthest
  // right: 446 + 221 = 667, their last column being 666. A rectangle outside the columns is
  // reported only after its first source row has been fetched.
  std::int32_t X;
  // Topmost row of the piece, counted from 0; row r of the piece comes from template row Y + r.
  // Rows are fetched one at a time, so a piece that starts inside the template but ends below it
  // fails partway: in a template 1080 rows high, dialog_bg (Y 1065, Height 24) copies rows 1065 to
  // 1079 and raises at row 1080. CutRegion saves only after CutPiece has returned, so that piece
  // leaves no new file, while the pieces earlier in the table stay on disk. LiesInside answers the
  // same question without copying.
  std::int32_t Y;
  // Columns in the piece, at least 1 for anything to be cut: CopyRegion returns at once for 0 or
  // less, before it tests a row or a column, so it reports no range error for such an entry. The
  // narrowest pieces are gzeblue_mid and gzered_mid at 1, a row of 3 bytes; a button 42 wide
  // copies 126 bytes a row. CutPiece gives the new image this same width and fills it from column
  // 0, so X applies to the template alone. Changing it also changes the area by which PaintOrder
  // sorts.
  std::int32_t Width;
  // Rows in the piece; with 0 or less, CopyRegion's loop does not run and nothing is copied or
  // range-tested. PaintOrder sorts by Width * Height, larger first, so a container is drawn before
  // what lies in it: basewin_bg (280 * 120 = 33600) comes before titlebar_fix (280 * 17 = 4760),
  // and that before titlebar_left (12 * 17 = 204). Equal areas keep their table order, as the sort
  // is stable. The products are taken in 32 bits; the largest in the table is equipwin_bg at 280 *
  // 130 = 36400, far below the limit.
  std::int32_t Height;
};

// The smallest template that holds every piece.
inline constexpr std::int32_t kTemplateWidth = 667;
// Both limits are the largest right and bottom edges in the table, written out by hand: 446 + 221
// = 667 from the esc_ pieces ending in c, and 1065 + 24 = 1089 from dialog_bg and dialog_mid. An
// entry that reaches further needs them raised too. CutSkin does not compare the template with
// them; each piece is tested as it is cut. A template one row short, at 1088, therefore passes the
// first 119 entries and fails at dialog_bg, the 120th. A larger template is accepted, and its
// extra rows and columns are simply not copied.
inline constexpr std::int32_t kTemplateHeight = 1089;

// clang-format off
inline constexpr std::array<LayoutEntry, 198> SkinLayout = {{
    {"btn_back",                         282,  779,  42,  20},  // 1
    {"btn_back_a",                       326,  779,  42,  20},  // 2
    {"btn_back_b",                       370,  779,  42,  20},  // 3
    {"btn_buy",                          282,  823,  42,  20},  // 4
    {"btn_buy_a",                        326,  823,  42,  20},  // 5
    {"btn_buy_b",                        370,  823,  42,  20},  // 6
    {"btn_cancel",                       282,  889,  42,  20},  // 7
    {"btn_cancel_a",                     326,  889,  42,  20},  // 8
    {"btn_cancel_b",                     370,  889,  42,  20},  // 9
    {"btn_close",                        282,  955,  42,  20},  // 10
    {"btn_close_a",                      326,  955,  42,  20},  // 11
    {"btn_close_b",                      370,  955,  42,  20},  // 12
    {"btn_exchange",                     282,  911,  42,  20},  // 13
    {"btn_exchange_a",                   326,  911,  42,  20},  // 14
    {"btn_exchange_b",                   370,  911,  42,  20},  // 15
    {"btn_exchange_dis",                 414,  911,  42,  20},  // 16
    {"btn_next",                         282,  801,  42,  20},  // 17
    {"btn_next_a",                       326,  801,  42,  20},  // 18
    {"btn_next_b",                       370,  801,  42,  20},  // 19
    {"btn_ok",                           282,  867,  42,  20},  // 20
    {"btn_ok_a",                         326,  867,  42,  20},  // 21
    {"btn_ok_b",                         370,  867,  42,  20},  // 22
    {"btn_ok_dis",                       414,  867,  42,  20},  // 23
    {"btn_sell",                         282,  845,  42,  20},  // 24
    {"btn_sell_a",                       326,  845,  42,  20},  // 25
    {"btn_sell_b",                       370,  845,  42,  20},  // 26
    {"btn_use",                          282,  933,  42,  20},  // 27
    {"btn_use_a",                        326,  933,  42,  20},  // 28
    {"btn_use_b",                        370,  933,  42,  20},  // 29
    {"btn_resize",                       321,  641,  13,  13},  // 30
    {"chat_close",                       347,  534,  24,  24},  // 31
    {"chat_open",                        373,  534,  24,  24},  // 32
    {"shop",                             399,  534,  24,  24},  // 33
    {"checkbox_0",                       362,  613,  10,  10},  // 34
    {"checkbox_1",                       374,  613,  10,  10},  // 35
    {"colorchip",                        398,  450,  32,  32},  // 36
    {"esc_01a",                            0,  977, 221,  20},  // 37
    {"esc_01b",                          223,  977, 221,  20},  // 38
    {"esc_01c",                          446,  977, 221,  20},  // 39
    {"esc_02a",                            0,  999, 221,  20},  // 40
    {"esc_02b",                          223,  999, 221,  20},  // 41
    {"esc_02c",                          446,  999, 221,  20},  // 42
    {"esc_03a",                            0, 1021, 221,  20},  // 43
    {"esc_03b",                          223, 1021, 221,  20},  // 44
    {"esc_03c",                          446, 1021, 221,  20},  // 45
    {"esc_04a",                            0, 1043, 221,  20},  // 46
    {"esc_04b",                          223, 1043, 221,  20},  // 47
    {"esc_04c",                          446, 1043, 221,  20},  // 48
    {"radiobtn_off",                     362,  599,  12,  12},  // 49
    {"radiobtn_on",                      376,  599,  12,  12},  // 50
    {"scroll0up",                        347,  575,  13,  13},  // 51
    {"scroll0mid",                       347,  588,  13,  13},  // 52
    {"scroll0down",                      347,  601,  13,  13},  // 53
    {"scroll0bar_up",                    347,  616,  13,   4},  // 54
    {"scroll0bar_mid",                   347,  620,  13,   4},  // 55
    {"scroll0bar_down",                  347,  624,  13,   4},  // 56
    {"scroll1left",                      347,  560,  13,  13},  // 57
    {"scroll1mid",                       360,  560,  13,  13},  // 58
    {"scroll1right",                     373,  560,  13,  13},  // 59
    {"scroll1bar_left",                  388,  560,   4,  13},  // 60
    {"scroll1bar_mid",                   392,  560,   4,  13},  // 61
    {"scroll1bar_right",                 396,  560,   4,  13},  // 62
    {"sysbox_arr_l",                     455,  563,  14,  14},  // 63
    {"sysbox_arr_r",                     455,  579,  14,  14},  // 64
    {"sysbox_lu",                        411,  563,  14,  14},  // 65
    {"sysbox_mu",                        425,  563,  14,  14},  // 66
    {"sysbox_ru",                        439,  563,  14,  14},  // 67
    {"sysbox_lm",                        411,  577,  14,  14},  // 68
    {"sysbox_bg",                        425,  577,  14,  14},  // 69
    {"sysbox_rm",                        439,  577,  14,  14},  // 70
    {"sysbox_ld",                        411,  591,  14,  14},  // 71
    {"sysbox_md",                        425,  591,  14,  14},  // 72
    {"sysbox_rd",                        439,  591,  14,  14},  // 73
    {"win_msgbox",                         0,  855, 280, 120},  // 74
    {"basic_interface\\arw_up",          362,  575,  11,  11},  // 75
    {"basic_interface\\arw_down",        362,  586,  11,  11},  // 76
    {"basic_interface\\arw_left",        375,  575,  11,  11},  // 77
    {"basic_interface\\arw_right",       386,  575,  11,  11},  // 78
    {"basic_interface\\arw_right_on",    386,  586,  11,  11},  // 79
    {"basic_interface\\basewin_bg",        0,  656, 280, 120},  // 80
    {"basic_interface\\basewin_mini",      0,  778, 280,  34},  // 81
    {"basic_interface\\btnbar_left",     411,  611,  21,  21},  // 82
    {"basic_interface\\btnbar_mid",      432,  611,  21,  21},  // 83
    {"basic_interface\\btnbar_right",    453,  611,  21,  21},  // 84
    {"basic_interface\\btnbar_left2",    411,  634,  21,  29},  // 85
    {"basic_interface\\btnbar_mid2",     432,  634,  21,  29},  // 86
    {"basic_interface\\btnbar_right2",   453,  634,  21,  29},  // 87
    {"basic_interface\\btn_cartoff",     434,  503,  36,  36},  // 88
    {"basic_interface\\btn_status_off",  207,  678,  30,  20},  // 89
    {"basic_interface\\btn_status_on",   282,  678,  30,  20},  // 90
    {"basic_interface\\btn_status_dis",  350,  678,  30,  20},  // 91
    {"basic_interface\\btn_items_off",   207,  702,  30,  20},  // 92
    {"basic_interface\\btn_items_on",    282,  702,  30,  20},  // 93
    {"basic_interface\\btn_items_dis",   350,  702,  30,  20},  // 94
    {"basic_interface\\btn_skill_off",   207,  726,  30,  20},  // 95
    {"basic_interface\\btn_skill_on",    282,  726,  30,  20},  // 96
    {"basic_interface\\btn_skill_dis",   350,  726,  30,  20},  // 97
    {"basic_interface\\btn_comm_off",    207,  750,  30,  20},  // 98
    {"basic_interface\\btn_comm_on",     282,  750,  30,  20},  // 99
    {"basic_interface\\btn_comm_dis",    350,  750,  30,  20},  // 100
    {"basic_interface\\btn_option_off",  243,  678,  30,  20},  // 101
    {"basic_interface\\btn_option_on",   318,  678,  30,  20},  // 102
    {"basic_interface\\btn_option_dis",  386,  678,  30,  20},  // 103
    {"basic_interface\\btn_equip_off",   243,  702,  30,  20},  // 104
    {"basic_interface\\btn_equip_on",    318,  702,  30,  20},  // 105
    {"basic_interface\\btn_equip_dis",   386,  702,  30,  20},  // 106
    {"basic_interface\\btn_map_off",     243,  726,  30,  20},  // 107
    {"basic_interface\\btn_map_on",      318,  726,  30,  20},  // 108
    {"basic_interface\\btn_map_dis",     386,  726,  30,  20},  // 109
    {"basic_interface\\btn_friend_off",  243,  750,  30,  20},  // 110
    {"basic_interface\\btn_friend_on",   318,  750,  30,  20},  // 111
    {"basic_interface\\btn_friend_dis",  386,  750,  30,  20},  // 112
    {"basic_interface\\chatwin0_bg",     282,  227, 280, 103},  // 113
    {"basic_interface\\chatwin1_left",   476,  579,  20,  84},  // 114
    {"basic_interface\\chatwin1_mid",    496,  579,  20,  84},  // 115
    {"basic_interface\\chatwin1_right",  516,  579,  20,  84},  // 116
    {"basic_interface\\chatwin1_line",   538,  579,   3,  84},  // 117
    {"basic_interface\\collection_bg",     0,    0, 280, 120},  // 118
    {"basic_interface\\cutline_0",       496,  508,   3,  16},  // 119
    {"basic_interface\\dialog_bg",         0, 1065, 600,  24},  // 120
    {"basic_interface\\dialog_btn0",      97, 1068,   8,  18},  // 121
    {"basic_interface\\dialog_btn1",     602, 1068,   8,  18},  // 122
    {"basic_interface\\dialog_btn2",     612, 1068,   8,  18},  // 123
    {"basic_interface\\dialog_mid",      566, 1065,   2,  24},  // 124
    {"basic_interface\\dialog_resize",   321,  641,  13,  13},  // 125
    {"basic_interface\\equipwin_bg",       0,  524, 280, 130},  // 126
    {"basic_interface\\exchange_bg",       0,  227, 280, 103},  // 127
    {"basic_interface\\grp_leader",      347,  517,  15,  15},  // 128
    {"basic_interface\\grp_offline",     364,  517,  15,  15},  // 129
    {"basic_interface\\grp_online",      381,  517,  15,  15},  // 130
    {"basic_interface\\grp_stun",        398,  517,  15,  15},  // 131
    {"basic_interface\\gzeblue_left",    282,  656,   4,   8},  // 132
    {"basic_interface\\gzeblue_mid",     286,  656,   1,   8},  // 133
    {"basic_interface\\gzeblue_right",   294,  656,   4,   8},  // 134
    {"basic_interface\\gzered_left",     282,  666,   4,   8},  // 135
    {"basic_interface\\gzered_mid",      286,  666,   1,   8},  // 136
    {"basic_interface\\gzered_right",    294,  666,   4,   8},  // 137
    {"basic_interface\\gze_bg",          110,  678,  85,   9},  // 138
    {"basic_interface\\ico_confusion",   347,  503,  12,  12},  // 139
    {"basic_interface\\ico_curse",       361,  503,  12,  12},  // 140
    {"basic_interface\\ico_frozen",      375,  503,  12,  12},  // 141
    {"basic_interface\\ico_poison",      389,  503,  12,  12},  // 142
    {"basic_interface\\ico_silence",     403,  503,  12,  12},  // 143
    {"basic_interface\\ico_stone",       417,  503,  12,  12},  // 144
    {"basic_interface\\itemwin_left",    326,  471,  20,   8},  // 145
    {"basic_interface\\itemwin_right",   326,  481,  20,   8},  // 146
    {"basic_interface\\itemwin_mid",     326,  437,  32,  32},  // 147
    {"basic_interface\\item_invert",     282,  534,  28,  15},  // 148
    {"basic_interface\\lv_up_off",       431,  780,  43,  43},  // 149
    {"basic_interface\\lv_up_on",        476,  780,  43,  43},  // 150
    {"basic_interface\\mesbtn_01",       432,  678,  26,  20},  // 151
    {"basic_interface\\mesbtn_01_a",     432,  700,  26,  20},  // 152
    {"basic_interface\\mesbtn_01_b",     432,  722,  26,  20},  // 153
    {"basic_interface\\mesbtn_02",       458,  678,  26,  20},  // 154
    {"basic_interface\\mesbtn_02_a",     458,  700,  26,  20},  // 155
    {"basic_interface\\mesbtn_02_b",     458,  722,  26,  20},  // 156
    {"basic_interface\\mesbtn_03",       484,  678,  26,  20},  // 157
    {"basic_interface\\mesbtn_03_a",     484,  700,  26,  20},  // 158
    {"basic_interface\\mesbtn_03_b",     484,  722,  26,  20},  // 159
    {"basic_interface\\mesbtn_04",       510,  678,  26,  20},  // 160
    {"basic_interface\\mesbtn_04_a",     510,  700,  26,  20},  // 161
    {"basic_interface\\mesbtn_04_b",     510,  722,  26,  20},  // 162
    {"basic_interface\\mesbtn_05",       536,  678,  26,  20},  // 163
    {"basic_interface\\mesbtn_05_a",     536,  700,  26,  20},  // 164
    {"basic_interface\\mesbtn_05_b",     536,  722,  26,  20},  // 165
    {"basic_interface\\mesbtn_left",     432,  744,   7,  20},  // 166
    {"basic_interface\\mesbtn_mid",      439,  744,   7,  20},  // 167
    {"basic_interface\\mesbtn_right",    446,  744,   7,  20},  // 168
    {"basic_interface\\optwin0_bg",        0,  122, 280, 103},  // 169
    {"basic_interface\\optwin1_bg",      282,  122, 280, 103},  // 170
    {"basic_interface\\shortitem_bg",      0,  814, 280,  34},  // 171
    {"basic_interface\\shortitem_btn",   237,  850,  24,   3},  // 172
    {"basic_interface\\skillcollection", 282,    0, 280, 120},  // 173
    {"basic_interface\\skill_up_a",      431,  825,  24,  24},  // 174
    {"basic_interface\\skill_up_b",      457,  825,  24,  24},  // 175
    {"basic_interface\\skill_up_c",      483,  825,  24,  24},  // 176
    {"basic_interface\\statwin0_bg",       0,  332, 280, 103},  // 177
    {"basic_interface\\statwin1_bg",     282,  332, 280, 103},  // 178
    {"basic_interface\\sysboxs_lu",      455,  595,   7,   7},  // 179
    {"basic_interface\\sysboxs_ru",      462,  595,   7,   7},  // 180
    {"basic_interface\\sysboxs_ld",      455,  602,   7,   7},  // 181
    {"basic_interface\\sysboxs_rd",      462,  602,   7,   7},  // 182
    {"basic_interface\\sys_base_off",    282,  630,  11,  11},  // 183
    {"basic_interface\\sys_base_on",     282,  643,  11,  11},  // 184
    {"basic_interface\\sys_mini_off",    295,  630,  11,  11},  // 185
    {"basic_interface\\sys_mini_on",     295,  643,  11,  11},  // 186
    {"basic_interface\\sys_close_off",   308,  630,  11,  11},  // 187
    {"basic_interface\\sys_close_on",    308,  643,  11,  11},  // 188
    {"basic_interface\\tab_itm_01",        0,  437,  20,  82},  // 189
    {"basic_interface\\tab_itm_02",       22,  437,  20,  82},  // 190
    {"basic_interface\\tab_itm_03",       44,  437,  20,  82},  // 191
    {"basic_interface\\titlebar_fix",      0,  656, 280,  17},  // 192
    {"basic_interface\\titlebar_left",     0,  656,  12,  17},  // 193
    {"basic_interface\\titlebar_mid",     12,  656,  12,  17},  // 194
    {"basic_interface\\titlebar_right",  268,  656,  12,  17},  // 195
    {"basic_interface\\txtbox_btn_a",    347,  630,  18,  18},  // 196
    {"basic_interface\\txtbox_btn_b",    367,  630,  18,  18},  // 197
    {"basic_interface\\txtbox_btn_c",    387,  630,  18,  18},  // 198
}};
// clang-format on

}  // namespace dravex
