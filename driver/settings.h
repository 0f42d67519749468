// The run's settings record and the settings file harrowvine.conf.
#pragma once

#include <string>

// One field per key of harrowvine.conf, named after the key, plus the map
// function chosen by the map file. Filled once by load_settings before any
// other work; afterwards only read (the map reader sets map_func once).
struct settings {
    double _SL_filter_marker = 0.05;
    int _grouping_criteria = 0;
    double _SL_grouping = 0.05;
    double _critical_distance = 50;
    int _critical_marker_number = 3;
    int _map_epistasis = 1;
    int _map_high_order_epistasis = 1;
    int _2D_scan = 1;
    double _SL_marker = 0.05;
    double _test_window = 10;
    double _walk_speed = 1;
    double _filter_window = 10;
    double _SL_QTL = 0.05;
    int _permutation_times = 1000;
    int _Gibbs_sample_size = 20000;
    int _superior_genotype_prediction = 1;
    double _SL_effect = 0.05;
    int _show_F_value = 1;
    int _show_all_peaks = 0;
    int _max_decimal = 4;
    // 0 Haldane, 1 Haldane with the Waddington conversion, 2 Kosambi.
    int map_func = 2;
};

// The process-wide record.
extern settings run_settings;

// Name of the settings file, read from the current directory.
inline constexpr const char* settings_file_name = "harrowvine.conf";
