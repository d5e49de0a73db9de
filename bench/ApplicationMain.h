#pragma once

// The main of a benchmark whose subjects are widgets: they need a QApplication before anything else is made,
// and they run offscreen unless a platform is named.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

// Runs the benchmarks inside an application object; `beforeQuit` lets go of what must end while the
// application still runs.
inline int runBenchmarksInApplication(int argc, char** argv, const std::function<void()>& beforeQuit = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
    return 0;
}
