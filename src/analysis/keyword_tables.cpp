/*
 * Holds the three keyword tables as compile-time constants and flattens them into the one list
 * whose indexes serve as keyword ids. Keywords are written only in the rows; a constexpr walk
 * copies their views in row order, each table starting at its own base. The counts the header
 * declares are checked against the rows, so the ids and the tables cannot drift apart.
 */
#include "analysis/keyword_tables.h"

namespace analysis {

// The extern declaration in the header gives this constexpr array external linkage; without it the
// array would be local to this file.
constexpr std::array<genreRule, 8> genreRules = {{
    {"悬疑", {"案", "凶", "尸", "诡", "谜", "匿名", "直播", "失踪", "真相", "调查", "警", "线索"}},
    {"古装",
     {"皇", "宫", "王爷", "王妃", "太子", "将军", "丞相", "入宫", "替嫁", "权谋", "江湖", "修仙"}},
    {"穿书", {"穿越", "书穿", "系统", "剧情", "虐文", "弹幕", "宿主", "女主", "男主"}},
    {"科幻", {"AI", "ai", "人工智能", "计算机", "芯片", "算法", "未来", "机甲", "生物"}},
    {"萌宝", {"宝宝", "萌宝", "崽", "奶团", "二胎", "怀孕", "孕", "儿子", "女儿"}},
    {"都市",
     {"离婚", "总裁", "豪门", "公司", "继承", "合同", "前夫", "妻", "赘婿", "董事", "投资", "职场",
      "疗愈血", "主播", "直播", "coser", "游戏"}},
    {"情感",
     {"初恋", "暗恋", "婚姻", "误会", "重逢", "遗憾", "复合", "分手", "信", "承诺", "婆婆"}},
    {"逆袭", {"废物", "打脸", "逆袭", "重生", "觉醒", "复仇", "翻身", "归来", "崛起"}},
}};

// Keywords are counted independently, so one 做皇帝 in a text counts for both 做皇帝 and 皇帝 of the same
// row.
constexpr std::array<scenarioRule, 12> scenarioRules = {{
    {"科幻", {"AI", "ai", "人工智能", "生物计算机", "计算机", "芯片", "算法"}},
    {"古装", {"皇帝", "皇后", "皇宫", "公主", "太子", "王爷", "做皇帝"}},
    {"古装", {"爱意阑珊", "不见君", "王妃", "将军", "侯爷"}},
    {"萌宝", {"宝宝", "萌宝", "奶团", "崽", "儿子", "女儿"}},
    {"萌宝", {"二胎", "怀孕", "孕", "生子", "龙凤胎"}},
    {"都市", {"离婚", "前夫", "妻子", "老婆", "婆婆", "悔婚", "婚礼"}},
    {"都市", {"总裁", "豪门", "继承", "董事", "公司", "老板"}},
    {"都市", {"主播", "直播", "coser", "游戏"}},
    {"悬疑", {"案", "凶", "尸", "诡", "谜", "失踪", "真相", "调查"}},
    {"校园", {"校园", "同学", "校霸", "霸凌", "反击"}},
    {"穿书", {"穿书", "书穿", "虐文", "系统", "剧情", "宿主"}},
    {"逆袭", {"重生", "觉醒", "复仇", "被害", "疯了", "杀疯"}},
}};

constexpr std::array<eventRule, 26> eventRules = {{
    {"穿进虐文", {"穿越", "书穿", "虐文", "系统", "宿主", "剧情"}},
    {"弹幕围观", {"弹幕", "开播", "虚拟面板"}},
    {"拒走原剧情", {"不按照", "偏不要", "剧情提示", "完成剧情", "违规", "电击惩罚"}},
    {"女尊大将军反杀", {"女尊", "大将军", "凤国", "心黑手狠", "拿命偿还"}},
    {"校园霸凌反击", {"扯住我长发", "一巴掌", "剪刀", "剪成"}},
    {"婚礼悔婚", {"婚礼当天", "悔婚", "未婚妻", "初恋", "不能跟你结"}},
    {"总裁高调求婚", {"女总裁", "九十九朵玫瑰", "无人机", "向我求婚", "领证当天"}},
    {"偷听真相", {"意外听到", "办公室门", "谈话", "这才知道", "原来"}},
    {"疗愈血骗局", {"疗愈血", "血液净化", "疗愈能力", "移动血库", "取血"}},
    {"换血阴谋", {"换血", "全身换血", "补血", "药引", "续命"}},
    {"至亲被害", {"奶奶", "瘫痪", "离世", "心脏病", "老太婆"}},
    {"被迫离婚", {"离婚", "离婚书", "净身出户", "前夫"}},
    {"退婚羞辱", {"退婚", "悔婚", "羞辱", "看不起"}},
    {"替嫁入局", {"替嫁", "代嫁", "入宫", "嫁入"}},
    {"隐藏身份", {"隐藏身份", "真实身份", "马甲", "继承人", "董事长", "千金", "少爷"}},
    {"身份反转", {"身份曝光", "真千金", "继承权", "恢复身份", "揭晓身份"}},
    {"旧案重启", {"旧案", "命案", "悬案", "重启调查"}},
    {"匿名线索", {"匿名信", "匿名电话", "线索", "第七封"}},
    {"直播探秘", {"探村", "无人村", "探险直播"}},
    {"误会加深", {"误会", "不信", "陷害", "冤枉"}},
    {"盟友背叛", {"背叛", "出卖", "反目", "卧底"}},
    {"旧爱追悔", {"追悔", "后悔", "求复合", "火葬场"}},
    {"复仇反击", {"复仇", "反击", "报仇", "打脸"}},
    {"真相反转", {"真相", "反转", "凶手", "幕后黑手"}},
    {"事业翻盘", {"收购", "上市", "投资", "翻盘", "夺回"}},
    {"独立离场", {"独立", "离开", "拒绝复合", "重新开始"}},
}};

namespace {

template <typename Rule, size_t rows>
constexpr size_t keywordsIn(const std::array<Rule, rows>& table) {
  size_t count = 0;
  for (const Rule& row : table) count += row.Keywords.size();
  return count;
}

// Adding or removing a keyword means changing its table's count too. With 89 genre keywords and a
// count still at 88, the last would land at index 88, where the first scenario keyword then
// overwrites it; a count too high would leave an empty keyword in the list.
static_assert(keywordsIn(genreRules) == genreKeywordCount);
static_assert(keywordsIn(scenarioRules) == scenarioKeywordCount);
static_assert(keywordsIn(eventRules) == eventKeywordCount);

// Ids run on across rows: from base 88, the seven keywords of the first scenario row take 88 to 94
// and the second row starts at 95.
template <typename Rule, size_t rows>
constexpr void append(const std::array<Rule, rows>& table,
                      std::array<std::string_view, tableKeywordCount>& out, size_t id) {
  for (const Rule& row : table) {
    for (std::string_view keyword : row.Keywords) out[id++] = keyword;
  }
}

constexpr std::array<std::string_view, tableKeywordCount> allKeywords() {
  std::array<std::string_view, tableKeywordCount> out{};
  append(genreRules, out, genreKeywordBase);
  append(scenarioRules, out, scenarioKeywordBase);
  // Event keywords have to come last, because the matcher takes every id from a given one on as a
  // tail keyword.
  append(eventRules, out, eventKeywordBase);
  return out;
}

}  // namespace

constexpr std::array<std::string_view, tableKeywordCount> tableKeywords = allKeywords();

}  // namespace analysis
