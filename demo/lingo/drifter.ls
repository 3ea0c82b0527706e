-- A sprite that drifts across its room a little every frame, flipping between two pictures. The
-- gulls over the quay fly off one side and come back on the other; the crab in the cove turns
-- round at the ends of its rock.
property pChannel, pSpeed, pLeft, pRight, pPictures, pWraps, pStep

on new me, channel, speed, left, right, pictures, wraps
  set pChannel = channel
  set pSpeed = speed
  set pLeft = left
  set pRight = right
  set pPictures = pictures
  set pWraps = wraps
  set pStep = 0
  puppetSprite channel, TRUE
  return me
end

on stepFrame me
  set pStep = pStep + 1
  set h = the locH of sprite pChannel + pSpeed
  if h > pRight or h < pLeft then
    if pWraps then
      if h > pRight then set h = pLeft
      else set h = pRight
    else
      set pSpeed = 0 - pSpeed
      set h = the locH of sprite pChannel + pSpeed
    end if
  end if
  set the locH of sprite pChannel to h
  set picture = getAt(pPictures, 1 + (pStep / 3) mod 2)
  set the member of sprite pChannel to member picture
end
