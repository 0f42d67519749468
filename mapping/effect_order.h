// The four effects of a single locus and the two orders they are listed in.
//
// The genetic model groups them by generation: the mother's additive and
// dominance effects, then the offspring's (model order: Am, Dm, Ae, De); the
// variance coefficients of the heritabilities are listed so. The locus
// columns, the terms of the effect model, the estimates and heritabilities of
// a trait result and the effect tables group them by kind: the additive pair,
// then the dominance pair (table order: Am, Ae, Dm, De). An index into an
// array of four single-locus effects is a table index unless it is named a
// model index; table_index and model_index give the place of an effect, and
// table_effect and model_effect the effect at a place.
#pragma once

#include <array>
#include <cstddef>

enum class qtl_effect { Am, Ae, Dm, De };

// The effects in table order and in model order.
inline constexpr std::array<qtl_effect, 4> table_order = {qtl_effect::Am, qtl_effect::Ae, qtl_effect::Dm,
                                                          qtl_effect::De};
inline constexpr std::array<qtl_effect, 4> model_order = {qtl_effect::Am, qtl_effect::Dm, qtl_effect::Ae,
                                                          qtl_effect::De};

// The place of `e` in table order (0-3).
constexpr int table_index(qtl_effect e) {
    switch (e) {
        case qtl_effect::Am:
            return 0;
        case qtl_effect::Ae:
            return 1;
        case qtl_effect::Dm:
            return 2;
        case qtl_effect::De:
            return 3;
    }
    return -1;
}

// The place of `e` in model order (0-3).
constexpr int model_index(qtl_effect e) {
    switch (e) {
        case qtl_effect::Am:
            return 0;
        case qtl_effect::Dm:
            return 1;
        case qtl_effect::Ae:
            return 2;
        case qtl_effect::De:
            return 3;
    }
    return -1;
}

// The effect at table index j and at model index k (0-3).
constexpr qtl_effect table_effect(int j) { return table_order[static_cast<std::size_t>(j)]; }
constexpr qtl_effect model_effect(int k) { return model_order[static_cast<std::size_t>(k)]; }

// The short name of `e` ("Am", "Ae", "Dm", "De").
constexpr const char* effect_name(qtl_effect e) {
    switch (e) {
        case qtl_effect::Am:
            return "Am";
        case qtl_effect::Ae:
            return "Ae";
        case qtl_effect::Dm:
            return "Dm";
        case qtl_effect::De:
            return "De";
    }
    return "";
}
