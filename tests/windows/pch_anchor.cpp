// Anchors the precompiled GoogleTest header that the Windows suites share.
