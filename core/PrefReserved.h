#pragma once
// Fields of the preference record that no subsystem has named, and the reserved ones. They are kept
// so that the defaults cover every byte as before; when a subsystem gives one a meaning, it takes a
// name and moves to that subsystem's part.
#include "core/PrefRecord.h"

inline constexpr prefs::ByteField Pref1{1};
inline constexpr prefs::SmallIntField Pref7{7};
inline constexpr prefs::SmallIntField Pref9{9};
inline constexpr prefs::SmallIntField Pref13{13};
inline constexpr prefs::RealField Pref31{31};
inline constexpr prefs::SmallIntField Pref42{42};
inline constexpr prefs::SmallIntField Pref46{46};
inline constexpr prefs::SmallIntField Pref59{59};
inline constexpr prefs::SmallIntField Pref76{76}; // reserved
inline constexpr prefs::SmallIntField Pref217{217};
inline constexpr prefs::ByteField Pref222{222};
inline constexpr prefs::BytesField<37> Pref224{224}; // byte 224 is cleared by DefaultColors
inline constexpr prefs::SmallIntField Pref767{767};
inline constexpr prefs::LongField Pref769{769};
inline constexpr prefs::SmallIntField Pref773{773};
inline constexpr prefs::SmallIntField Pref775{775};
inline constexpr prefs::SmallIntField Pref777{777};
inline constexpr prefs::BytesField<90> Pref1581{1581}; // 15 reals
inline constexpr prefs::BytesField<8> Pref1677{1677};
inline constexpr prefs::BytesField<5> Pref2086{2086};
inline constexpr prefs::SmallIntField Pref2097{2097};
inline constexpr prefs::SmallIntField Pref2099{2099};
inline constexpr prefs::SmallIntField Pref2101{2101};
inline constexpr prefs::ByteField Pref2105{2105};
inline constexpr prefs::BytesField<11> Pref2106{2106};
inline constexpr prefs::SmallIntField Pref2123{2123};
inline constexpr prefs::SmallIntField Pref2156{2156};
inline constexpr prefs::ByteField Pref2181{2181};
inline constexpr prefs::ByteField Pref2187{2187}; // reserved
inline constexpr prefs::SmallIntField Pref2189{2189};
// 16-bit: a 32-bit value here would run into the one at 4671.
inline constexpr prefs::SmallIntField Pref4669{4669}; // reserved
inline constexpr prefs::LongField Pref4671{4671};
inline constexpr prefs::SmallIntField Pref9873{9873};   // reserved, cleared at every start
inline constexpr prefs::BytesField<204> Pref9883{9883}; // reserved, kept as found
inline constexpr prefs::ByteField Pref10103{10103};     // reserved
inline constexpr prefs::BytesField<28> Pref10455{10455};
inline constexpr prefs::BytesField<87> Pref10496{10496};   // reserved
inline constexpr prefs::SmallIntField Pref10583{10583};    // reserved
inline constexpr prefs::ByteField Pref10585{10585};        // reserved
inline constexpr prefs::BytesField<1996> Pref10816{10816}; // reserved, kept as found
inline constexpr prefs::ByteField Pref13143{13143};
inline constexpr prefs::BytesField<8> Pref13467{13467};
inline constexpr prefs::LongField Pref15360{15360}; // reserved
inline constexpr prefs::ByteField Pref15364{15364}; // reserved
inline constexpr prefs::RealField Pref15623{15623};
inline constexpr prefs::RealField Pref15629{15629};
inline constexpr prefs::ByteField Pref15707{15707};
inline constexpr prefs::ByteField Pref15710{15710};
inline constexpr prefs::SmallIntField Pref15752{15752};
inline constexpr prefs::LongField Pref15758{15758};
inline constexpr prefs::LongField Pref15762{15762};
inline constexpr prefs::LongField Pref15766{15766};
inline constexpr prefs::LongField Pref15770{15770};
inline constexpr prefs::LongField Pref15774{15774};
inline constexpr prefs::LongField Pref15778{15778};
inline constexpr prefs::ByteField Pref15782{15782};
inline constexpr prefs::SmallIntField Pref15805{15805};
// 16511..46507 free for growth
inline constexpr prefs::SmallIntField Pref46508{46508};
inline constexpr prefs::ByteField Pref46510{46510};
