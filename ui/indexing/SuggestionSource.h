#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CEurovocTree;
class COpenDocument;
class CPopuni;
class CSuggestions;
class CTermIndex;

// The suggestions between the open document and the thesaurus the browser shows, in its
// language. The windows tell it what changed; it computes again only when asked: the term
// index after a change of thesaurus or language, the suggestions after any change.
class TSuggestionSource : public QObject {
    Q_OBJECT
public:
    explicit TSuggestionSource(const CPopuni& lexicon, QObject* parent = nullptr);
    ~TSuggestionSource() override;

    // The browser's thesaurus (null for none); again after its language changed. Not owned.
    void setThesaurus(const CEurovocTree* tree);
    // The shown document (null for none); again after every opening. Not owned.
    void setDocument(const COpenDocument* document);

    const CEurovocTree* thesaurus() const { return tree; }
    const COpenDocument* document() const { return doc; }
    // Null without a document or a thesaurus, or when they could not be matched (error()
    // says why).
    const CSuggestions* suggestions();
    const CTermIndex* index();
    const QString& error() const { return failure; }

signals:
    // An input changed: what was taken from the results before is stale.
    void changed();

private:
    const CPopuni& lexicon;
    const CEurovocTree* tree = nullptr;
    const COpenDocument* doc = nullptr;
    // The results go before what they refer to; suggestions refer to the index.
    std::unique_ptr<CTermIndex> termIndex;
    std::unique_ptr<CSuggestions> found;
    QString failure;
};
