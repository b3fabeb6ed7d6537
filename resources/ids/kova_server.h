#pragma once
// Resource ids of the server KOVA. Texts, dialogs, menus, the icon and the splash picture come
// from the language library; the IDP_ pictures (raw "Origin") are the program's own skin.
// Prefixes: IDS_ string, IDD_ dialog, IDC_ control, IDR_ menu, ID_ menu command, IDI_ icon,
// IDB_ bitmap, IDP_ picture of the program. Keep one `constexpr int NAME = value;` a line:
// rescomp reads this file.

// Strings
constexpr int IDS_EXIT_QUESTION = 144;
constexpr int IDS_EXIT_CAPTION = 198;
constexpr int IDS_APP_TITLE = 207;
constexpr int IDS_NO_CAPTURE_DEVICE = 212;
constexpr int IDS_FREE_SPACE_FORMAT = 290;
constexpr int IDS_PROGRAM_SETUP_CAPTION = 510;
constexpr int IDS_DISPLAY_SETUP_CAPTION = 512;
constexpr int IDS_RECORD_ALARM_SETUP_CAPTION = 516;
constexpr int IDS_ALREADY_RUNNING = 1151;
constexpr int IDS_RECORDING_MARK = 1157;

// About box
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_BUILD_DATE = 1102;
constexpr int IDC_ABOUT_BUILD = 1131;

// Administrator password prompt
constexpr int IDD_PASSWORD = 165;
constexpr int IDC_PASSWORD_EDIT = 1011;

// Clock overlay of the full-screen mode
constexpr int IDD_CLOCK_OVERLAY = 225;

// Serial port of the pan/tilt/zoom pad
constexpr int IDD_PTZ_PORT = 250;
constexpr int IDC_PTZ_PORT = 1025;

// Popup menu of a display cell
constexpr int IDR_CHANNEL_MENU = 162;
constexpr int ID_CHANNEL_RENAME = 1093;
constexpr int ID_CHANNEL_SETUP = 1094;
constexpr int ID_CHANNEL_PICTURE = 1095;
constexpr int ID_CHANNEL_CLEAR = 1096;
constexpr int CHANNEL_SHOW_FIRST_COMMAND = 1097;  // + channel index (no resource)

constexpr int IDI_MAINFRAME = 128;
constexpr int IDB_SPLASH = 101;

// Skin pictures of the main window; a button's picture id is also its control and command id.
constexpr int IDP_BACKGROUND = 512;
constexpr int IDP_EXIT = 198;
constexpr int IDP_MINIMIZE = 204;
constexpr int IDP_VIEWER = 206;
constexpr int IDP_PROGRAM_SETUP = 201;
constexpr int IDP_RECORD_SETUP = 203;
constexpr int IDP_DISPLAY_SETUP = 200;
constexpr int IDP_TOUR = 202;
constexpr int IDP_FULL_SCREEN = 238;
constexpr int IDP_LENS_FIRST = 490;
constexpr int IDP_LENS_SECOND = 491;
constexpr int IDP_PTZ_PORT = 492;
constexpr int IDP_PTZ_UP = 501;
constexpr int IDP_PTZ_UP_RIGHT = 502;
constexpr int IDP_PTZ_RIGHT = 503;
constexpr int IDP_PTZ_DOWN_RIGHT = 504;
constexpr int IDP_PTZ_DOWN = 505;
constexpr int IDP_PTZ_DOWN_LEFT = 506;
constexpr int IDP_PTZ_LEFT = 507;
constexpr int IDP_PTZ_UP_LEFT = 508;
constexpr int IDP_PTZ_CENTRE = 509;
constexpr int IDP_LAYOUT_FIRST = 230;  // 230..237: one cell .. sixteen cells
constexpr int IDP_LAYOUT_LAST = 237;
constexpr int IDP_CAMERA_FIRST = 182;  // 182..197: camera 0..15 alone
constexpr int IDP_CAMERA_LAST = 197;
constexpr int IDP_SPEED_THUMB = 510;
constexpr int IDP_SPEED_TRACK = 511;

// Schedule pages, camera time page, schedule rule dialog and its period pages
constexpr int IDD_REC_SCHEDULE_PAGE = 241;
constexpr int IDD_ALARM_SCHEDULE_PAGE = 243;
constexpr int IDD_TIME_SETUP_PAGE = 153;
constexpr int IDD_SCHEDULE_RULE = 170;
constexpr int IDD_DAILY_PAGE = 171;
constexpr int IDD_WEEKLY_PAGE = 102;
constexpr int IDD_MONTHLY_PAGE = 172;
constexpr int IDD_YEARLY_PAGE = 173;
constexpr int IDC_CAMERA_LIST = 1002;
constexpr int IDC_CAMERA_PICTURE = 2003;
constexpr int IDC_ENTRY_LIST = 1037;
constexpr int IDC_DAY_OF_MONTH = 1035;
constexpr int IDC_DAY_OF_MONTH_SPIN = 1036;
constexpr int IDC_ENTRY_VALUE = 1034;
constexpr int IDC_MODE_PERIOD = 1012;
constexpr int IDC_MODE_DAY = 1013;
constexpr int IDC_MODE_RULE = 2004;
constexpr int IDC_START_DATE = 1024;
constexpr int IDC_START_TIME = 1026;
constexpr int IDC_END_DATE = 1025;
constexpr int IDC_END_TIME = 1027;
constexpr int IDC_REC_ADD_ENTRY = 1112;
constexpr int IDC_REC_REMOVE_ENTRY = 1113;
constexpr int IDC_ALARM_ADD_ENTRY = 1116;
constexpr int IDC_ALARM_REMOVE_ENTRY = 1117;
constexpr int IDC_TIME_ADD_ENTRY = 1032;
constexpr int IDC_TIME_REMOVE_ENTRY = 1033;
constexpr int IDC_DAY_SUNDAY = 1086;  // 1086..1092: Sunday..Saturday
constexpr int IDC_DAY_SATURDAY = 1092;
constexpr int IDC_RULE_ALL_DAY = 1065;
constexpr int IDC_RULE_TIME_RANGE = 1066;
constexpr int IDC_RULE_DAILY = 1068;  // 1068..1071: daily, weekly, monthly, yearly
constexpr int IDC_RULE_YEARLY = 1071;
constexpr int IDC_RULE_PAGE_FRAME = 1072;
constexpr int IDC_DAILY_EVERY_N = 1075;
constexpr int IDC_DAILY_WEEKDAYS = 1076;
constexpr int IDC_MONTHLY_DAY_FORM = 1077;
constexpr int IDC_MONTHLY_WEEKDAY_FORM = 1078;
constexpr int IDC_MONTHLY_DAY_INTERVAL = 1008;
constexpr int IDC_MONTHLY_WEEKDAY_INTERVAL = 1010;
constexpr int IDC_MONTHLY_WEEK = 1069;
constexpr int IDC_PERIOD_WEEKDAY = 1079;
constexpr int IDC_YEARLY_DAY_FORM = 1012;
constexpr int IDC_YEARLY_WEEKDAY_FORM = 1013;
constexpr int IDC_YEARLY_DAY_MONTH = 1008;
constexpr int IDC_YEARLY_WEEKDAY_MONTH = 1010;
constexpr int IDC_YEARLY_WEEK = 1025;
constexpr int IDS_COLUMN_KIND = 102;
constexpr int IDS_COLUMN_START = 103;
constexpr int IDS_COLUMN_END = 104;
constexpr int IDS_COLUMN_VALUE = 105;
constexpr int IDS_VALUE_ON = 106;
constexpr int IDS_VALUE_OFF = 107;
constexpr int IDS_KIND_PERIOD = 108;
constexpr int IDS_KIND_DAY = 109;
constexpr int IDS_DAY_FORMAT = 110;
constexpr int IDS_ENTRY_REFUSED = 111;
constexpr int IDS_ENTRY_REFUSED_CAPTION = 112;
constexpr int IDS_COLUMN_RULE = 121;
constexpr int IDS_KIND_RULE = 148;
constexpr int IDS_RULE_DAILY = 151;  // 151..154: daily, weekly, monthly, yearly
constexpr int IDS_WEEKDAY_NAMES = 155;
constexpr int IDS_MONTH_NAMES = 156;
constexpr int IDS_EVERY_WEEKDAY = 157;
constexpr int IDS_EVERY_N_DAYS = 158;
constexpr int IDS_ALL_DAY = 159;
constexpr int IDS_MONTHLY_DAY = 160;
constexpr int IDS_MONTHLY_WEEKDAY = 161;
constexpr int IDS_YEARLY_DAY = 162;
constexpr int IDS_YEARLY_WEEKDAY = 163;
constexpr int IDS_RULE_TYPES = 1144;
constexpr int IDS_YEARLY_DAY_MONTHS = 1145;
constexpr int IDS_YEARLY_WEEKDAY_MONTHS = 1146;
constexpr int IDS_YEARLY_WEEKS = 1147;
constexpr int IDS_YEARLY_WEEKDAYS = 1148;
constexpr int IDS_MONTHLY_WEEKS = 1149;
constexpr int IDS_MONTHLY_WEEKDAYS = 1150;
constexpr int IDI_REMOVE = 152;
constexpr int IDI_ADD = 153;
constexpr int IDI_EDIT = 154;

// Region information dialog
constexpr int IDD_REGION_INFO = 157;
constexpr int IDC_REGION_PICTURE = 1041;
constexpr int IDC_REGION_NUMBER = 1058;
constexpr int IDC_REGION_SENSITIVITY = 1021;
constexpr int IDC_REGION_DURATION = 1059;

// Alarm notice dialog (a tab of the alarm pages)
constexpr int IDD_ALARM_NOTIFY = 156;
constexpr int IDC_NOTIFY_ENABLE = 1046;
constexpr int IDC_NOTIFY_HOST = 1048;
constexpr int IDC_NOTIFY_ATTEMPTS = 1049;
constexpr int IDC_NOTIFY_ATTEMPTS_SPIN = 1050;
constexpr int IDC_NOTIFY_HOSTS = 1031;
constexpr int IDC_NOTIFY_ADD = 1032;
constexpr int IDC_NOTIFY_DELETE = 1033;
constexpr int IDC_NOTIFY_UP = 1028;
constexpr int IDC_NOTIFY_DOWN = 1029;
constexpr int IDI_MOVE_DOWN = 149;
constexpr int IDI_MOVE_UP = 150;

// Pager alert dialog (a tab of the alarm pages)
constexpr int IDD_PAGER_ALERT = 154;
constexpr int IDC_PAGER_ENABLE = 1047;
constexpr int IDC_PAGER_MODEM = 1051;
constexpr int IDC_PAGER_NUMBER = 1052;
constexpr int IDC_PAGER_FIRST_CODE = 1009;
constexpr int IDC_PAGER_SECOND_CODE = 1010;
constexpr int IDC_PAGER_ENTRIES = 1053;
constexpr int IDC_PAGER_ADD = 1032;
constexpr int IDC_PAGER_DELETE = 1033;
constexpr int IDC_PAGER_UP = 1028;
constexpr int IDC_PAGER_DOWN = 1029;

// Voice dial alarm dialog (a tab of the alarm pages)
constexpr int IDD_VOICE_DIAL_ALARM = 155;
constexpr int IDC_VOICE_ENABLE = 1054;
constexpr int IDC_VOICE_MODEM = 1051;
constexpr int IDC_VOICE_NUMBER = 1052;
constexpr int IDC_VOICE_CLIP = 1011;
constexpr int IDC_VOICE_BROWSE = 1055;
constexpr int IDC_VOICE_ENTRIES = 1030;
constexpr int IDC_VOICE_ADD = 1032;
constexpr int IDC_VOICE_DELETE = 1033;
constexpr int IDC_VOICE_UP = 1028;
constexpr int IDC_VOICE_DOWN = 1029;
constexpr int IDS_CLIP_REFUSED = 1143;
constexpr int IDS_CLIP_REFUSED_CAPTION = 118;

// Voice clip dialog (a tab of the alarm pages)
constexpr int IDD_VOICE_CLIP = 167;
constexpr int IDC_CLIP_DEVICE = 1051;
constexpr int IDC_CLIP_PLAY = 1001;
constexpr int IDC_CLIP_RECORD = 1003;
constexpr int IDC_CLIP_SAVE = 1004;
constexpr int IDC_CLIP_STOP = 1099;
constexpr int IDC_CLIP_LENGTH = 1005;
constexpr int IDB_CLIP_BUTTONS = 129;
constexpr int IDS_CLIP_RECORDING = 1142;
// String 148 is the schedule list's "Rule, "; the voice clip tab's title takes the free 149.
constexpr int IDS_TAB_VOICE_CLIP = 149;

// Mail alert dialog (a tab of the alarm pages)
constexpr int IDD_MAIL_ALERT = 168;
constexpr int IDC_MAIL_ENABLE = 1085;
constexpr int IDC_MAIL_SERVER = 1130;
constexpr int IDC_MAIL_SENDER = 1131;
constexpr int IDC_MAIL_ADDRESS = 1135;
constexpr int IDC_MAIL_RECIPIENTS = 1134;
constexpr int IDC_MAIL_ADD = 1045;
constexpr int IDC_MAIL_REMOVE = 1098;

// Recording and alarm sheet, recording page, recording storage dialog, motion alarm page,
// camera setup sheet: rule page, rule dialog, camera alarm page
constexpr int IDD_REC_SETUP_PAGE = 240;
constexpr int IDD_RECORD_STORAGE = 101;
constexpr int IDD_ALARM_MOTION_PAGE = 242;
constexpr int IDD_CAMERA_ALARM_PAGE = 152;
constexpr int IDD_RULE_PAGE = 151;
constexpr int IDD_RULE_EDIT = 158;
constexpr int IDC_SENSITIVITY_SLIDER = 1021;
constexpr int IDC_SENSITIVITY_VALUE = 1084;
constexpr int IDC_DURATION_EDIT = 1038;
constexpr int IDC_DURATION_SPIN = 1014;
constexpr int IDC_REGION_LIST = 1039;
constexpr int IDC_REC_ADD_REGION = 305;
constexpr int IDC_REC_DELETE_REGION = 306;
constexpr int IDC_REC_ENABLE = 1004;
constexpr int IDC_REC_ON_MOTION = 1094;
constexpr int IDC_REC_CONTINUOUS = 1095;
constexpr int IDC_FRAME_RATE = 1056;
constexpr int IDC_FRAME_RATE_SPIN = 1057;
constexpr int IDC_FOLDER_LIST = 1027;
constexpr int IDC_PAGE_ADD_FOLDER = 1108;
constexpr int IDC_PAGE_DELETE_FOLDER = 1109;
constexpr int IDC_PAGE_FOLDER_UP = 1110;
constexpr int IDC_PAGE_FOLDER_DOWN = 1111;
constexpr int IDC_DLG_ADD_FOLDER = 1032;
constexpr int IDC_DLG_DELETE_FOLDER = 1033;
constexpr int IDC_DLG_FOLDER_UP = 1028;
constexpr int IDC_DLG_FOLDER_DOWN = 1029;
constexpr int IDC_KEEP_DAYS_MODE = 1012;
constexpr int IDC_RESERVE_MODE = 1013;
constexpr int IDC_KEEP_DAYS = 1099;
constexpr int IDC_KEEP_DAYS_SPIN = 1019;
constexpr int IDC_RESERVE = 1016;
constexpr int IDC_RESERVE_SPIN = 1017;
constexpr int IDC_FRAME_RATE_LABEL = 1170;
constexpr int IDC_FOLDER_LABEL = 1171;  // the recording page only
constexpr int IDC_KEEP_GROUP = 1172;
constexpr int IDC_ALARM_DISPLAY = 1043;
constexpr int IDC_ALARM_INTERVAL = 1045;
constexpr int IDC_MOTION_INTERVAL_SPIN = 1100;
constexpr int IDC_ALARM_SOUND = 1004;
constexpr int IDC_SOUND_FILE = 1008;
constexpr int IDC_SOUND_BROWSE = 613;
constexpr int IDC_MOTION_ADD_REGION = 1121;
constexpr int IDC_MOTION_DELETE_REGION = 1122;
constexpr int IDC_MOTION_ALERT_TABS = 1119;
constexpr int IDC_CAMERA_ALERT_TABS = 1023;
constexpr int IDC_RULE_GRID = 1041;
constexpr int IDC_RULE_LIST = 1022;
constexpr int IDC_RULE_ADD_REGION = 1009;
constexpr int IDC_RULE_DELETE_REGION = 1010;
constexpr int IDC_RULE_ADD = 1040;
constexpr int IDC_RULE_DELETE = 1017;
constexpr int IDC_RULE_EDIT = 1013;
constexpr int IDC_RULE_TYPE = 1025;
constexpr int IDC_RULE_USED = 1022;
constexpr int IDC_RULE_AVAILABLE = 1061;
constexpr int IDC_RULE_USE = 1032;
constexpr int IDC_RULE_UNUSE = 1033;
constexpr int IDS_SOUND_FILTER = 119;
constexpr int IDS_TAB_STORAGE = 145;
constexpr int IDS_TAB_VOICE_DIAL = 146;
constexpr int IDS_TAB_NOTICE = 147;
constexpr int IDS_TAB_MAIL = 150;
constexpr int IDS_TAB_PAGER = 208;
constexpr int IDS_FOLDER_REFUSED = 1160;
constexpr int IDS_FOLDER_REFUSED_CAPTION = 1161;
constexpr int IDC_ALARM_INTERVAL_SPIN = 1014;
// Program setup sheet: general page, camera page and its video standard list, user page and
// the account dialog
constexpr int IDD_GENERAL_SETUP_PAGE = 107;
constexpr int IDD_CAMERA_SETUP_PAGE = 147;
constexpr int IDD_STRING_CHOICE = 166;
constexpr int IDD_USER_SETUP_PAGE = 145;
constexpr int IDD_USER_EDIT = 163;
constexpr int IDS_CONFIG_FILE_FILTER = 113;
constexpr int IDS_COLUMN_USER = 114;
constexpr int IDS_COLUMN_REMOTE_VIEW = 115;
constexpr int IDS_COLUMN_REMOTE_SETTING = 116;
constexpr int IDS_RESTART_START_REFUSED = 214;
constexpr int IDS_CHANNEL_COUNT = 1052;
constexpr int IDS_PASSWORD_MISMATCH = 1153;
constexpr int IDS_PASSWORD_NO_CONFIRMATION = 1154;
constexpr int IDS_ACCOUNT_REFUSED = 1155;
constexpr int IDS_PASSWORD_TOO_LONG = 1156;
constexpr int IDI_BROWSE = 148;
constexpr int IDC_GEN_AUTORUN = 1004;
constexpr int IDC_GEN_CONFIRM = 1011;
constexpr int IDC_GEN_PASSWORD = 1012;
constexpr int IDC_GEN_CONFIG_FILE = 1007;
constexpr int IDC_GEN_CONFIG_PATH = 1008;
constexpr int IDC_GEN_WATCHDOG = 1010;
constexpr int IDC_GEN_FULL_SCREEN = 1015;
constexpr int IDC_GEN_BROWSE = 1016;
constexpr int IDC_GEN_PROTECT_ALL = 1021;
constexpr int IDC_GEN_PROTECT_NONE = 1022;
constexpr int IDC_GEN_RESTART_DATE = 1024;
constexpr int IDC_GEN_RESTART_TIME = 1026;
constexpr int IDC_GEN_HOURS = 1028;
constexpr int IDC_GEN_AUTO_RESTART = 1090;
constexpr int IDC_GEN_EVERY_N_HOURS = 1096;
constexpr int IDC_GEN_WEEKLY = 1098;
constexpr int IDC_GEN_DAILY = 1102;
constexpr int IDC_GEN_PTZ = 602;
constexpr int IDC_GEN_PTZ_LABEL_FIRST = 600;
constexpr int IDC_GEN_PTZ_LABEL_SECOND = 601;
constexpr int IDC_GEN_PORT_PROTOCOL = 1130;  // 1130..1133: serial ports 1..4
constexpr int IDC_CAM_TICK_ALL = 1009;
constexpr int IDC_CAM_CLEAR_ALL = 1010;
constexpr int IDC_CAM_CYCLE_ON = 1012;
constexpr int IDC_CAM_CYCLE_OFF = 1013;
constexpr int IDC_CAM_DWELL_SPIN = 1014;
constexpr int IDC_CAM_DWELL = 1015;
constexpr int IDC_CAM_STANDARD = 400;
constexpr int IDC_CHANNEL_COUNT = 1052;
constexpr int IDC_CHOICE_LIST = 1025;
constexpr int IDC_USER_WEB_TICK_ALL = 1011;
constexpr int IDC_USER_WEB_CLEAR_ALL = 1013;
constexpr int IDC_USER_ADD = 1009;
constexpr int IDC_USER_DELETE = 1010;
constexpr int IDC_USER_EDIT = 1012;
constexpr int IDC_USER_LIST = 1017;
constexpr int IDC_USER_SERVERS = 1005;
constexpr int IDC_USER_MODEM_ANSWER = 1006;
constexpr int IDC_USER_MODEM = 1025;
constexpr int IDC_USER_FIXED_ADDRESS = 1097;
constexpr int IDC_USER_AUTO_ADDRESS = 1098;
constexpr int IDC_USER_ADDRESS = 1048;
constexpr int IDC_USER_ANNOUNCE = 1080;
constexpr int IDC_USER_SMTP = 700;
constexpr int IDC_USER_MAIL_ADDRESS = 701;
constexpr int IDC_USER_MAILBOX_USER = 702;
constexpr int IDC_USER_MAILBOX_PASSWORD = 703;
constexpr int IDC_USER_MAILBOX_SERVER = 704;
constexpr int IDC_USER_INTERVAL = 2001;
constexpr int IDC_EDIT_REMOTE_VIEW = 1004;
constexpr int IDC_EDIT_REMOTE_SETTING = 1005;
constexpr int IDC_EDIT_NAME = 1008;
constexpr int IDC_EDIT_PASSWORD = 1009;
constexpr int IDC_EDIT_CONFIRM = 1010;

// Display setup sheet: rename page and dialog, colour page and the picture dialog
constexpr int IDD_RENAME_PAGE = 244;
constexpr int IDD_RENAME = 161;
constexpr int IDD_COLOR_SETUP_PAGE = 247;
constexpr int IDD_PICTURE_ADJUST = 219;
constexpr int IDS_PICTURE_CAPTION = 300;
constexpr int IDC_RENAME_OLD = 1062;
constexpr int IDC_RENAME_NEW = 1008;
constexpr int IDC_RENAME_COLOUR = 302;
constexpr int IDC_PICTURE_RESET = 301;
constexpr int IDC_BRIGHTNESS = 1021;
constexpr int IDC_CONTRAST = 1022;
constexpr int IDC_HUE = 1023;
constexpr int IDC_SATURATION = 1024;
constexpr int IDC_BRIGHTNESS_TEXT = 1096;
constexpr int IDC_CONTRAST_TEXT = 1095;
constexpr int IDC_HUE_TEXT = 1097;
constexpr int IDC_SATURATION_TEXT = 1099;
constexpr int IDS_CAMERA_NAME_REFUSED = 1159;
constexpr int IDS_ADMIN_PASSWORD_LOST = 1162;
constexpr int IDS_CONFIG_SAVE_FAILED = 1163;  // %s: the configuration file
constexpr int IDS_CLIP_SAVE_FAILED = 1164;    // %s: the file chosen
constexpr int IDS_DIAL_CHARACTERS = 1165;     // %d: the longest dial string
constexpr int IDS_PAGER_DIAL_TOO_LONG = 1166; // %d: what the number and codes may hold
