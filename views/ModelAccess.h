// How a window reads the models it shows outside a broadcast: the models'
// locks try-entered together (a run holding one makes the reader defer; the
// run's completion re-syncs the window), and the model hold kept across a
// dialog, so no model object the window names is freed while the dialog's
// message loop runs.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/model/ClassList.h"

namespace mirvane::views {

class TModelsLock {
public:
    // Nil lists are skipped.
    explicit TModelsLock(std::initializer_list<TClasslist*> Lists) {
        for (TClasslist* list : Lists) {
            if (!list) continue;
            if (!list->TryLock()) {
                FOk = false;
                return;
            }
            FLocked.push_back(list);
        }
    }
    ~TModelsLock() {
        for (TClasslist* l : FLocked) l->Unlock();
    }
    TModelsLock(const TModelsLock&) = delete;
    TModelsLock& operator=(const TModelsLock&) = delete;
    explicit operator bool() const { return FOk; }

private:
    std::vector<TClasslist*> FLocked;
    bool FOk = true;
};

class TModelsHold {
public:
    explicit TModelsHold(std::initializer_list<TClasslist*> Lists) {
        for (TClasslist* list : Lists)
            if (list) {
                list->Hold.Acquire();
                FHeld.push_back(list);
            }
    }
    ~TModelsHold() {
        for (TClasslist* l : FHeld) l->Hold.Release();
    }
    TModelsHold(const TModelsHold&) = delete;
    TModelsHold& operator=(const TModelsHold&) = delete;

private:
    std::vector<TClasslist*> FHeld;
};

}  // namespace mirvane::views
