#include "ui/windows/StatusLine.h"

#include <QLabel>
#include <QStatusBar>

#include "ui/windows/UsedBy.h"

namespace tess {

namespace {

// Between the summary and the notes; a narrow window elides the end, and the tooltip keeps all.
const QString kSeparator = QStringLiteral("  \u00b7  ");

}  // namespace

TStatusLine::TStatusLine(QStatusBar& bar)
    : FText(new QLabel(&bar)), FSelected(new QLabel(&bar)), FUsedBy(new QLabel(&bar)) {
  FText->setTextFormat(Qt::PlainText);
  FText->setObjectName(QStringLiteral("statusText"));
  bar.addWidget(FText, 1);
  FUsedBy->setTextFormat(Qt::RichText);
  FUsedBy->setObjectName(QStringLiteral("usedBy"));
  // A sprite that many objects draw makes a long line: it gives way to the window's width and
  // keeps the whole of it in its tooltip, instead of widening the window.
  FUsedBy->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar.addWidget(FUsedBy, 1);
  FUsedBy->hide();
  FSelected->setTextFormat(Qt::PlainText);
  FSelected->setObjectName(QStringLiteral("selectedCount"));
  bar.addPermanentWidget(FSelected);
  FSelected->hide();
  bar.setSizeGripEnabled(true);
}

void TStatusLine::showSelected(std::optional<std::size_t> count) {
  if (!count) {
    FSelected->hide();
    FSelected->clear();
    return;
  }
  FSelected->setText(QString::fromStdString(selectedText(*count)));
  FSelected->show();
}

QString TStatusLine::selectedShown() const {
  return FSelected->isHidden() ? QString() : FSelected->text();
}

void TStatusLine::showUsedBy(const QString& richText) {
  if (richText.isEmpty()) {
    FUsedBy->hide();
    FUsedBy->clear();
    FUsedBy->setToolTip(QString());
    return;
  }
  FUsedBy->setText(richText);
  FUsedBy->setToolTip(plainTextOf(richText));
  FUsedBy->show();
}

QString TStatusLine::usedByShown() const {
  return FUsedBy->isHidden() ? QString() : plainTextOf(FUsedBy->text());
}

void TStatusLine::report(const std::string& summary, const std::vector<std::string>& notes) {
  FLines.clear();
  FLines << QString::fromStdString(summary);
  addNotes(notes);
}

void TStatusLine::addNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) FLines << QString::fromStdString(note);
  FText->setText(FLines.join(kSeparator));
  FText->setToolTip(FLines.size() > 1 ? FLines.join(QLatin1Char('\n')) : QString());
}

std::string selectedText(std::size_t count) { return counted(count, "sprite") + " selected"; }

std::string spriteRange(std::size_t count, std::int32_t first) {
  const std::int64_t last = std::int64_t{first} + static_cast<std::int64_t>(count) - 1;
  return counted(count, "sprite") + " (" + idRange(first, last) + ")";
}

}  // namespace tess
