// Every text the front end shows. Views read entries by key (`t.sidebar.trash`); nothing in a
// view spells out a text of its own. Texts that trail off end in the single "…" character.

import type { ErrorCode } from "./types";

export const t = {
  appName: "Vardeko",
  loadingApp: "Đang khởi động…",

  sidebar: {
    home: "Trang chủ",
    add: "Thêm tài khoản",
    trash: (count: number) => "Thùng rác (" + count + ")",
    loading: "Đang mở…",
    failed: "Không mở được",
    crashed: "Trang bị dừng",
    unhealthy: "Trang có thể đã ngừng cập nhật tin mới",
    sleeping: "Đang ngủ để tiết kiệm RAM, bấm để mở",
    settings: "Cài đặt",
    groups: "Nhóm tài khoản",
    allGroups: "Tất cả",
    groupCycle: (group: string | null | undefined) =>
      "Nhóm: " + (group ?? "Tất cả") + " (bấm để đổi)",
    customService: "Web khác",
  },

  menu: {
    rename: "Đổi tên",
    settings: "Cài đặt tài khoản…",
    detach: "Mở cửa sổ riêng",
    attach: "Gắn lại vào cửa sổ chính",
    reload: "Tải lại",
    trash: "Chuyển vào thùng rác",
    mute: "Tắt thông báo",
    expandSidebar: "Hiện đầy đủ thanh bên",
    collapseSidebar: "Thu gọn thanh bên",
    unmute: "Bật thông báo",
    muted: "Đã tắt thông báo",
  },

  add: {
    title: "Thêm tài khoản",
    help: "Chọn dịch vụ rồi quét mã QR bằng điện thoại, như khi dùng trên trình duyệt. Mỗi tài khoản có kho đăng nhập riêng.",
    nameLabel: "Tên tài khoản",
    urlLabel: "Địa chỉ web",
    urlPlaceholder: "vd. chat.example.com",
    submit: "Thêm và mở",
    submitting: "Đang thêm…",
  },

  accountSettings: {
    title: "Cài đặt tài khoản",
    save: "Lưu",
    cancel: "Hủy",
    name: "Tên tài khoản",
    group: "Nhóm",
    groupPlaceholder: "Không có nhóm",
    zoom: "Thu phóng trang",
    zoomValue: (percent: number) => percent + "%",
    zoomReset: "Đặt lại 100%",
    openExternal: "Mở liên kết đăng nhập bằng trình duyệt",
    openExternalHint:
      "Dùng cho web đăng nhập bằng Google, vì Google không cho đăng nhập trong cửa sổ nhúng.",
    sleep: "Cho tài khoản ngủ khi không dùng",
    sleepNever: "Không bao giờ",
    sleepAfter: (minutes: number) => "Sau " + minutes + " phút",
    sleepHint: "Tài khoản đang ngủ không nhận được tin nhắn và thông báo.",
    tabs: {
      general: "Chung",
      network: "Mạng",
      media: "Quyền",
      advanced: "Nâng cao",
    },
    proxy: {
      kind: "Loại proxy",
      none: "Không dùng proxy",
      http: "HTTP",
      socks5: "SOCKS5",
      host: "Máy chủ",
      port: "Cổng",
      username: "Tên đăng nhập",
      password: "Mật khẩu",
      passwordKeep: "Để trống để giữ mật khẩu đã lưu",
      removePassword: "Xóa mật khẩu",
      passwordRemoved: "Sẽ xóa mật khẩu đã lưu khi lưu proxy",
      hint: "Nên dùng IP cố định (không xoay) cho mỗi tài khoản, IP đổi liên tục dễ làm dịch vụ khóa đăng nhập.",
      save: "Lưu proxy",
      test: "Kiểm tra",
      testNeedsSave: "Lưu proxy trước khi kiểm tra",
      testing: "Đang kiểm tra…",
      ok: (address: string) => "IP: " + address,
      failed: (detail: string) => "Không kết nối được: " + detail,
    },
    media: {
      note: "Quyền dùng camera và micro khi trang của tài khoản yêu cầu.",
      ask: "Hỏi mỗi lần",
      allow: "Luôn cho phép",
      deny: "Luôn chặn",
    },
    advanced: {
      warning:
        "Mã chạy ngay trong trang của dịch vụ và có thể đọc mọi thứ trên trang đó. Chỉ dán mã bạn tin tưởng. Lưu xong trang sẽ được tải lại.",
      css: "CSS tùy chỉnh",
      js: "JavaScript tùy chỉnh",
    },
  },

  trash: {
    title: "Thùng rác",
    note: "Tài khoản trong thùng rác tự xóa sau 30 ngày.",
    empty: "Thùng rác trống.",
    restore: "Khôi phục",
    purge: "Xóa vĩnh viễn",
    emptyAll: "Dọn sạch thùng rác",
    purgeTitle: "Xóa vĩnh viễn tài khoản này?",
    purgeBody: (name: string) =>
      "Dữ liệu đăng nhập của " +
      '"' +
      name +
      '"' +
      " sẽ bị xóa khỏi máy tính này và không khôi phục được.",
    emptyAllTitle: "Dọn sạch thùng rác?",
    emptyAllBody: (count: number) =>
      count +
      " tài khoản và toàn bộ dữ liệu đăng nhập của chúng sẽ bị xóa khỏi máy tính này và không khôi phục được.",
    cancel: "Hủy",
  },

  welcome: {
    title: "Chào mừng đến với Vardeko",
    body: "Mọi tài khoản chat của bạn trong một cửa sổ, mỗi tài khoản một kho đăng nhập riêng.",
    first: "Thêm tài khoản đầu tiên",
    pick: "Chọn một tài khoản ở bên trái để bắt đầu.",
  },

  session: {
    crashedBanner: "Trang bị dừng, bấm Tải lại.",
    unhealthyBanner: "Trang có thể đã ngừng cập nhật tin mới",
    failedTitle: "Không mở được trang",
    failedBody: "Trang của tài khoản này chưa mở được. Kiểm tra kết nối mạng rồi thử lại.",
    reload: "Tải lại",
    retry: "Thử lại",
    reloadFailed: "Không tải lại được trang. Trang đang hiện là bản trước đó.",
  },

  find: {
    placeholder: "Tìm trong trang",
    previous: "Kết quả trước",
    next: "Kết quả sau",
    close: "Đóng thanh tìm",
  },

  lock: {
    title: "Vardeko đang khóa",
    unlock: "Mở khóa",
    unlocking: "Đang xác thực…",
    hint: "Mở khóa bằng mật khẩu đăng nhập máy tính.",
  },

  palette: {
    placeholder: "Tìm tài khoản hoặc lệnh…",
    empty: "Không có kết quả.",
    label: "Bảng lệnh",
    actionLabels: {
      add: "Thêm tài khoản",
      settings: "Cài đặt",
      trash: "Thùng rác",
      toggleSidebar: "Thu/mở thanh bên",
      lock: "Khóa Vardeko",
      pause1h: "Tạm dừng thông báo 1 giờ",
    },
  },

  settings: {
    title: "Cài đặt",
    general: {
      title: "Chung",
      sidebar: "Thanh bên",
      sidebarSlim: "Thu gọn",
      sidebarFull: "Đầy đủ",
      launchAtLogin: "Mở cùng máy",
      startHidden: "Mở ẩn trên thanh menu",
      startHiddenHint: "Chỉ dùng được khi bật Mở cùng máy.",
      shortcut: "Phím tắt hiện/ẩn Vardeko",
      shortcutEmpty: "Chưa đặt",
      shortcutRecord: "Ghi phím",
      shortcutRecording: "Bấm tổ hợp phím…",
      shortcutClear: "Xóa",
      maxAwake: "Giới hạn tài khoản mở cùng lúc",
      maxAwakePlaceholder: "Không giới hạn",
      maxAwakeHint:
        "Tài khoản ngủ không nhận được thông báo. Mỗi tài khoản đang mở dùng khoảng 55 MB RAM.",
    },
    notifications: {
      title: "Thông báo",
      pause: "Tạm dừng thông báo",
      pause1h: "1 giờ",
      pause8h: "8 giờ",
      pauseTomorrow: "Đến mai",
      pausedUntil: (time: string) => "Đang tạm dừng đến " + time,
      resume: "Bật lại",
      quiet: "Giờ yên tĩnh",
      quietHint: "Không báo trong khoảng giờ này mỗi ngày.",
      quietFrom: "Từ",
      quietTo: "đến",
      hideContent: "Ẩn nội dung tin nhắn trong thông báo",
    },
    security: {
      title: "Bảo mật",
      lockEnabled: "Khóa Vardeko",
      lockHint: "Mở khóa bằng mật khẩu đăng nhập máy tính.",
      idle: "Tự khóa sau khi không dùng",
      idleMinutes: (minutes: number) => minutes + " phút",
      idleNever: "Không tự khóa",
      onScreenLock: "Khóa khi màn hình máy tính khóa",
      lockNow: "Khóa ngay",
    },
    about: {
      title: "Giới thiệu",
      version: "Phiên bản",
      logs: "Nhật ký",
      openLogs: "Mở thư mục nhật ký",
      exportLogs: "Lưu gói nhật ký",
      logsExported: (path: string) => "Đã lưu gói nhật ký vào " + path,
    },
  },

  crash: {
    title: "Giao diện gặp lỗi",
    body: "Các tài khoản vẫn chạy bình thường. Tải lại giao diện để tiếp tục.",
    reload: "Tải lại giao diện",
  },
} as const;

/** One text per error code, keyed exactly as the host writes the codes. */
export const errorTexts: Readonly<Record<ErrorCode, string>> = {
  account_not_found: "Không tìm thấy tài khoản.",
  unknown_recipe: "Dịch vụ này chưa được hỗ trợ.",
  invalid_url: "Địa chỉ web chưa đúng.",
  invalid_name: "Tên phải có từ 1 đến 60 ký tự.",
  not_in_trash: "Tài khoản không nằm trong thùng rác.",
  already_in_trash: "Tài khoản đã ở trong thùng rác.",
  webview_failed: "Không mở được trang của tài khoản.",
  storage_failed: "Không lưu được dữ liệu của app.",
  invalid_proxy: "Thông tin proxy chưa đúng.",
  invalid_setting: "Giá trị cài đặt chưa đúng.",
  shortcut_failed: "Không đăng ký được phím tắt này, có thể app khác đang dùng.",
  internal: "Có lỗi không mong muốn.",
};
