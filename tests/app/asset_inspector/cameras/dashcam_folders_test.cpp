/*
 * Tests the removal of camera folders on real temporary directories, and the paging, filter and
 * open-item rules of DashcamPanelState with no network. The panel state is driven in a fixed
 * rhythm: page or filter sets the cursor, beginLoad starts a load and returns a ticket, and
 * applyLibrary or applyFailure ends it. Two helpers build the replies that are fed in.
 */
#include "app/asset_inspector/cameras/dashcam_panel_state.h"
#include "app/asset_inspector/cameras/dashcam_temp_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

DashcamMedia media(const QString &id)
{
    DashcamMedia item;
    item.id = id;
    return item;
}

// A `next` of nullopt marks the last page; a value is the cursor that page(true) moves to.
DashcamLibrary page(QList<QString> ids, std::optional<QString> next)
{
    DashcamLibrary library;
    library.capabilities.supported = true;
    library.capabilities.previewAllowed = true;
    for (const QString &id : ids)
        library.media.append(media(id));
    library.nextCursor = std::move(next);
    return library;
}

} // namespace

TEST(DashcamFolderSweepTest, RemovesOnlyTheUsersOwnCameraFoldersAndNeverFollowsALink)
{
    QTemporaryDir parent;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(parent.isValid() && elsewhere.isValid());
    QDir root(parent.path());
    // The nested folder with a file in it means that removal has to be recursive, since a
    // directory that is not empty cannot simply be removed.
    ASSERT_TRUE(root.mkpath(QStringLiteral("corvessen-camera-stale/inner")));
    QFile clip(root.filePath(QStringLiteral("corvessen-camera-stale/inner/media.mp4")));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    // Shares only the start of the prefix, so it must stay. The plain file below has the full
    // prefix but is not a directory, and stays too.
    ASSERT_TRUE(root.mkdir(QStringLiteral("corvessen-other")));
    QFile plain(root.filePath(QStringLiteral("corvessen-camera-file")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A link with a camera folder's name leads to something that must stay.
    QFile kept(QDir(elsewhere.path()).filePath(QStringLiteral("keep.mp4")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(
        QFile::link(elsewhere.path(), root.filePath(QStringLiteral("corvessen-camera-link"))));

    sweepStaleDashcamFolders(parent.path());

    EXPECT_FALSE(root.exists(QStringLiteral("corvessen-camera-stale")));
    EXPECT_TRUE(root.exists(QStringLiteral("corvessen-other")));
    EXPECT_TRUE(root.exists(QStringLiteral("corvessen-camera-file")));
    // Asks about the link itself; exists() would follow it and answer for its target.
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("corvessen-camera-link"))).isSymLink());
    EXPECT_TRUE(QFile::exists(kept.fileName()));

    // Removing a shown file's folder touches only camera folders.
    removeDashcamFolder(kept.fileName());
    // The folder of keep.mp4 does not have a camera folder's name, so the call above leaves it and
    // the file alone.
    EXPECT_TRUE(QFile::exists(kept.fileName()));
}

TEST(DashcamPanelStateTest, PagesFiltersAndTheOpenItemFollowTheRules)
{
    DashcamPanelState state;
    auto ticket = state.beginLoad();
    EXPECT_TRUE(state.loading());
    state.applyLibrary(page({QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("c2")));
    EXPECT_TRUE(state.pagerShown());
    EXPECT_EQ(state.pageNumber(), 1);
    EXPECT_FALSE(state.canGoBack());

    // Next, then Previous: back on the first page, whose cursor is none.
    state.page(true);
    EXPECT_EQ(state.cursor(), QStringLiteral("c2"));
    ticket = state.beginLoad();
    state.applyLibrary(page({QStringLiteral("3")}, QStringLiteral("c3")));
    state.page(true);
    state.beginLoad();
    state.applyLibrary(page({QStringLiteral("4")}, std::nullopt));
    // The three pages were loaded with no cursor, c2 and c3 in turn.
    EXPECT_EQ(state.pageNumber(), 3);
    EXPECT_FALSE(state.canGoForward());
    // This ticket was taken for page 2, and the load of page 3 has begun since. A late answer can
    // be recognised by this and dropped.
    EXPECT_FALSE(state.current(ticket)) << "a later load makes an earlier one void";
    // Going back from page 3 restores the cursor that page 2 was loaded with, c2, and not c3.
    state.page(false);
    EXPECT_EQ(state.cursor(), QStringLiteral("c2"));
    EXPECT_FALSE(state.library().has_value()) << "a page change shows the checking state";

    // A filter change on page 2 returns to page 1 with no Previous.
    state.beginLoad();
    state.applyLibrary(page({QStringLiteral("3")}, QStringLiteral("c3")));
    // Cursors belong to the filter they were issued under, so the trail of earlier pages is
    // dropped with the old filter.
    state.filter(DashcamMediaType::video, DashcamSource::rear);
    EXPECT_FALSE(state.cursor().has_value());
    EXPECT_EQ(state.pageNumber(), 1);

    // Opening A then B leaves only B open; a refresh without B closes it.
    state.beginLoad();
    state.applyLibrary(page({QStringLiteral("5"), QStringLiteral("6")}, std::nullopt));
    // A single page with no next cursor needs no pager.
    EXPECT_FALSE(state.pagerShown());
    EXPECT_TRUE(state.toggle(QStringLiteral("5")));
    EXPECT_TRUE(state.toggle(QStringLiteral("6")));
    EXPECT_EQ(state.expandedMediaId(), QStringLiteral("6"));
    state.beginLoad();
    // A load counts as a refresh here because a library is still on show. Item 6 stays open until
    // the new reply turns out not to hold it.
    EXPECT_TRUE(state.refreshing());
    state.applyLibrary(page({QStringLiteral("5")}, std::nullopt));
    EXPECT_FALSE(state.expandedMediaId().has_value());

    // An expired cursor goes back to the first page; invalidation keeps the
    // filter and forgets the library.
    state.page(true);
    state.filter(DashcamMediaType::photo, std::nullopt);
    state.beginLoad();
    state.applyLibrary(page({QStringLiteral("7")}, QStringLiteral("c8")));
    state.page(true);
    state.beginLoad();
    // The flag marks the failure as an expired cursor, so the state's own text replaces "Bad
    // request." and the page number falls from 2 to 1.
    state.applyFailure(QStringLiteral("Bad request."), true);
    EXPECT_EQ(state.error(), QStringLiteral("This page expired. Reload the camera library."));
    EXPECT_EQ(state.pageNumber(), 1);
    state.invalidate();
    EXPECT_FALSE(state.error().has_value());
    EXPECT_EQ(state.filters().mediaType, DashcamMediaType::photo);
}
