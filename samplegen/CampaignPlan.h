#pragma once
#include <cstdint>
#include <vector>

#include "SampleStyle.h"
#include "SpamTemplate.h"

// What image `index` of a set is: its label, whether it shows spam, and the campaign it belongs
// to. Spam comes in campaigns: each a template sent as several near-duplicate variants, their
// images spread over the set as campaigns overlap in time.
struct ImagePlan {
    int label = -1;     // 1..6 spam category, -1 normal, 0 unlabelled
    bool spam = false;  // an unlabelled image may be either
    int campaign = -1;  // index into Campaigns(); -1 for normal images
};

class CCampaignPlan {
  public:
    CCampaignPlan(std::uint64_t seed, SampleStyle style);
    // The plan of the next image; call for indices 0, 1, 2, ... in turn, so image i's plan does
    // not depend on how many follow it.
    ImagePlan Next(int index);
    const std::vector<SpamTemplate>& Campaigns() const { return m_campaigns; }

  private:
    int PickCampaign();

    std::uint64_t m_state;
    SampleStyle m_style;
    std::vector<SpamTemplate> m_campaigns;
};
