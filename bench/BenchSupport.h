#pragma once

// What the in-process benchmarks share: Qt on the offscreen platform, and a
// program's form built from its real description and shown.

#include "vcl/Forms.h"
#include "vcl/qt/Handles.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

template <class TFormClass> std::unique_ptr<TFormClass> ShowForm()
{
    std::unique_ptr<TFormClass> form(CreateFormFromDescription<TFormClass>(nullptr));
    form->Show();
    Vcl::WidgetOf(form)->activateWindow();
    QApplication::processEvents();
    return form;
}

// What the event loop does once it has handled what the window system
// delivered, before it waits: the ID box takes the characters that wait
// for it.
inline void LoopAboutToWait()
{
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
}

// A main that starts Qt offscreen before the benchmarks run.
#define VCL_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                       \
        QApplication application(argc, argv);                                                                          \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
