# Written from what a build of every target as one unit reported; see
# CorvessenUnity.cmake.

corvessen_unity_apart(app_asset_control_records
    app/asset_control/records/asset_control_history_records.cpp
    app/asset_control/records/asset_control_records.cpp)
corvessen_unity_apart(app_asset_control_workspace
    app/asset_control/workspace/asset_control_workspace_format.cpp)
corvessen_unity_apart(app_boot
    # Inlined with its batch at -O2, g++ 12 takes a QWeakPointer copy for a
    # use after free (-Wuse-after-free), which it does not alone.
    app/boot/boot_screen_account.cpp
    app/boot/boot_screen_cards.cpp
    app/boot/boot_screen_home.cpp
    app/boot/boot_screen_kiosk.cpp
    app/boot/boot_screen_offline.cpp
    app/boot/boot_screen_recovery.cpp
    app/boot/boot_screen_routes.cpp)
corvessen_unity_apart(app_history_records
    app/history/records/asset_history_can.cpp
    app/history/records/asset_history_items.cpp)
corvessen_unity_apart(app_native_hub
    app/native_hub/native_statistics.cpp)
corvessen_unity_apart(app_navigation
    app/navigation/menu/mobile_workspace_drawer_rows_p.cpp)
corvessen_unity_apart(app_webview
    app/webview/webview_engine_page.cpp
    app/webview/webview_page_loading.cpp)
corvessen_unity_apart(demo_platform_core
    tools/demo_platform/routes/account_document_routes.cpp
    tools/demo_platform/routes/account_section_routes.cpp
    tools/demo_platform/routes/asset_activity_routes.cpp
    tools/demo_platform/routes/asset_control_routes.cpp
    tools/demo_platform/routes/asset_pages_routes.cpp
    tools/demo_platform/routes/dashcam_routes.cpp
    tools/demo_platform/routes/fleet_panel_routes.cpp
    tools/demo_platform/routes/fleet_routes.cpp
    tools/demo_platform/routes/handset_routes.cpp
    tools/demo_platform/routes/history_fixture.cpp
    tools/demo_platform/routes/history_routes.cpp
    tools/demo_platform/routes/immobilisation_routes.cpp
    tools/demo_platform/routes/kiosk_pin_routes.cpp
    tools/demo_platform/routes/maintenance_evidence_routes.cpp
    tools/demo_platform/routes/maintenance_inventory_routes.cpp
    tools/demo_platform/routes/maintenance_planning_routes.cpp
    tools/demo_platform/routes/maintenance_record_fixture.cpp
    tools/demo_platform/routes/maintenance_routes.cpp
    tools/demo_platform/routes/maintenance_rule_routes.cpp
    tools/demo_platform/routes/map_endpoint_support.cpp
    tools/demo_platform/routes/map_stats_routes.cpp
    tools/demo_platform/routes/map_tools_routes.cpp
    tools/demo_platform/routes/online_prestart_routes.cpp
    tools/demo_platform/routes/prestart_history_routes.cpp
    tools/demo_platform/routes/profile_routes.cpp)
corvessen_unity_apart(history_bench
    bench/history_pipeline_bench.cpp
    bench/history_replay_tick_bench.cpp)
