#pragma once
// What the designer's files share: the scene's measures, the bands and papers
// it offers, and the canvas widgets, which only the canvas knows inside.

#include "shared/report/ReportTemplate.h"

#include <QRectF>

class QGraphicsScene;
class QGraphicsView;
class QListWidget;

namespace zorvik {

class ReportDesigner;

// The title bar drawn above each band's area (mm); not part of the page.
inline constexpr double captionHeight = 5.0;

struct BandDefault {
    BandKind kind;
    double height;
};
inline constexpr BandDefault bandDefaults[] = {
    {BandKind::ReportTitle, 15}, {BandKind::PageHeader, 10}, {BandKind::ColumnHeader, 7},
    {BandKind::MasterData, 6},   {BandKind::Summary, 10},    {BandKind::PageFooter, 8},
};

struct Paper {
    const char* name;
    double width;
    double height;
};
inline constexpr Paper papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4},
};

// A rectangle on the 1 mm grid.
QRectF roundedRect(const QRectF& r);

// The page view (arrow keys move, Shift+arrows resize, fields dropped) and the
// list of the dataset's fields dragged onto it.
QGraphicsView* newDesignView(QGraphicsScene* scene, ReportDesigner* d);
QListWidget* newFieldList();

} // namespace zorvik
