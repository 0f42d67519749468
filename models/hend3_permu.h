// Permutation null distribution of the Henderson III F statistic: the
// response's residual after the background factors and `permu_times`
// shuffled copies of it become the responses of a Hend3_MT whose base is the
// empty model.
//
// Use: init(y); CalcuYY(); PushBackX(background factors); FitBase() (once:
// it removes the background factors); then FValues(X, F) per factor:
// F[0] is the F of X for the residual, F[1..permu_times] those of the
// shuffled copies. The shuffles restart from the fixed seed in every object,
// so every object of the same residual length draws the same permutations.
//
// With a table that holds a block of the copies only (permutation_blocks),
// the responses are the residual and that block's copies: F[1 + t] belongs
// to copy table->first() + t. use_copies moves the fitted tester on to the
// next block; FitResidual starts a tester from a residual kept before.
#pragma once

#include "models/hend3_mt.h"
#include "models/permutation_table.h"

class Hend3_Permu : public Hend3_MT {
public:
    // permu_times: number of shuffled copies (> 0). `table` (optional, owned
    // by the caller and alive until FitBase has run) gives the positions of
    // the copies when it was built for this length and permu_times; the
    // copies are the same as without it, only faster to make.
    explicit Hend3_Permu(int permu_times, const permutation_table* table = nullptr);
    ~Hend3_Permu() override;

    // Permute(), then the rows of permu_Y() become the responses of an empty
    // base model (_rank_base 0, every _R_bases entry 0).
    void FitBase() override;

    // e = y - X b with b = (X'X)^- X'y, for the first response and the
    // current columns (e has _n entries).
    void Residual(Vec& e) const;
    // permu_Y() = (residual, shuffle 1, ..., shuffle permu_times), or the
    // residual and the table's block of copies.
    void Permute();

    // After FitBase (or FitResidual): the responses become the residual and
    // the copies of `table` (built for this length and permu_times; it must
    // stay alive while the tester is used).
    void use_copies(const permutation_table& table);
    // Instead of FitBase: the residual `e` of a base fitted before (as
    // residual() gave it) and the copies of the table given at construction;
    // the same responses as that FitBase made with this table.
    void FitResidual(const Vec& e);
    // The residual of the last FitBase or FitResidual.
    const Vec& residual() const { return _e; }

    // Exchanges the storage of permu_Y() with `storage`: before FitBase or
    // FitResidual it lends the tester a vector whose room it fills (a caller
    // that starts many testers one after the other so reuses one block of
    // memory instead of a fresh one each time); swapped back after the tests,
    // it takes the room back, and the tester may then test nothing more until
    // it is fitted again. lent_storage does both.
    void swap_storage(Vec& storage) { _permu_Y.swap(storage); }

    int permu_times() const { return _permu_times; }
    // Response-major block of (permu_times + 1) rows of _n values: row t at
    // offset t*_n.
    const Vec& permu_Y() const { return _permu_Y; }

private:
    int _permu_times;
    const permutation_table* _table;
    Vec _e;
    Vec _permu_Y;

    // permu_Y() = the kept residual and the table's copies of it.
    void place_copies();
    // The rows of permu_Y() become the responses of an empty base.
    void take_responses();
};

// Lends `room` to a permutation tester (none: nothing happens) from its
// construction to its end (Hend3_Permu::swap_storage at both): made before
// the tester is fitted, ended before the tester is.
class lent_storage {
public:
    lent_storage(Hend3_Permu* tester, Vec& room) : _tester(tester), _room(room) {
        if (_tester != nullptr) _tester->swap_storage(_room);
    }
    ~lent_storage() {
        if (_tester != nullptr) _tester->swap_storage(_room);
    }
    lent_storage(const lent_storage&) = delete;
    lent_storage& operator=(const lent_storage&) = delete;

private:
    Hend3_Permu* _tester;
    Vec& _room;
};
